#!/usr/bin/env python3
"""Writes the shipped report forms (.fr3 with their .rpm descriptors) into installation/default.

The forms are generated so that every ruled table shares one look: title and project line and the
column headers on every page, ruled cells that grow with their text, amounts with two decimals and
"第 N 页 共 M 页" at the foot. Run it again after changing a form here; commit what it writes.
"""
import os
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "installation", "default")
PX_PER_MM = 3.77953
MONEY = "#,##0.00"


def q(s):
    return quoteattr(s).replace("\n", "&#13;&#10;")


def field(name, ds="Dataset"):
    return '[%s."%s"]' % (ds, name)


def memo(name, left, top, width, height, text, frame=0, halign="haLeft", valign="vaCenter", font=None,
         stretch=False, fmt=None, hide_zeros=False, extra=""):
    font = font or {}
    attrs = [
        'Name=%s' % q(name), 'Left="%.2f"' % left, 'Top="%.2f"' % top, 'Width="%.2f"' % width,
        'Height="%.2f"' % height,
        'Font.Charset="134"', 'Font.Color="0"', 'Font.Height="%d"' % font.get("height", -13),
        'Font.Name=%s' % q(font.get("name", "宋体")), 'Font.Style="%d"' % font.get("style", 0),
        'ParentFont="False"', 'HAlign="%s"' % halign, 'VAlign="%s"' % valign, 'GapX="3"',
    ]
    if frame:
        attrs.append('Frame.Typ="%d"' % frame)
    if stretch:
        attrs.append('StretchMode="smMaxHeight"')
    if fmt:
        # A number is never broken over two lines: the columns are sized for it instead.
        attrs += ['DisplayFormat.FormatStr=%s' % q(fmt), 'DisplayFormat.Kind="fkNumeric"', 'WordWrap="False"']
    if hide_zeros:
        attrs.append('HideZeros="True"')
    return '      <TfrxMemoView %s %s Text=%s/>' % (" ".join(attrs), extra, q(text))


VARIABLES = ["JBXX_GCSX_GCMC", "JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_ZBDL", "JBXX_TB_TBR", "JBXX_TB_FDDBR",
             "JBXX_TB_XMJL", "JBXX_TB_TBGQ", "JBXX_TB_ZLMB", "JBXX_TB_TBBZJ", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ",
             "JBXX_ZB_JSDD"]


def report(pages, datasets=("Dataset",)):
    head = ('<?xml version="1.0" encoding="utf-8" standalone="no"?>\n'
            '<TfrxReport Version="5.1.5" DotMatrixReport="False" ScriptLanguage="PascalScript" '
            'ScriptText.Text="begin&#13;&#10;&#13;&#10;end." EngineOptions.DoublePass="True">\n  <Datasets>\n')
    for d in datasets:
        head += '    <item DataSet="frx%s" DataSetName="%s"/>\n' % (d, d)
    head += '  </Datasets>\n  <Variables>\n    <item Name=" 工程" Value=""/>\n    <item Name="BDMC" Value="\'\'"/>\n'
    for v in VARIABLES:
        head += '    <item Name="%s" Value="\'\'"/>\n' % v
    head += '  </Variables>\n  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>\n'
    return head + "\n".join(pages) + "\n</TfrxReport>\n"


def page(bands, landscape=False):
    if landscape:
        w, h, l, r, t, b = 297, 210, 15, 15, 15, 12
    else:
        w, h, l, r, t, b = 210, 297, 20, 15, 15, 12
    return ('  <TfrxReportPage Name="Page1" PaperWidth="%d" PaperHeight="%d" PaperSize="9" Orientation="%s" '
            'LeftMargin="%d" RightMargin="%d" TopMargin="%d" BottomMargin="%d">\n%s\n  </TfrxReportPage>'
            % (w, h, "poLandscape" if landscape else "poPortrait", l, r, t, b, "\n".join(bands)))


def printable(landscape):
    return ((297 - 30) if landscape else (210 - 35)) * PX_PER_MM


def band(kind, name, top, height, objects, extra=""):
    return '    <%s Name="%s" Left="0" Top="%.2f" Width="0" Height="%.2f" %s>\n%s\n    </%s>' % (
        kind, name, top, height, extra, "\n".join(objects), kind)


TITLE_FONT = {"name": "黑体", "height": -24, "style": 1}
HEAD_FONT = {"name": "宋体", "height": -13, "style": 1}


class Col:
    def __init__(self, header, width, text, align="haLeft", money=False, fmt=None):
        self.header, self.width, self.text, self.align = header, width, text, align
        self.fmt = MONEY if money else fmt


def table_form(title, cols, landscape=False, total=None, subtitle=True, note=None, datasets=("Dataset",),
               detail=None):
    """A ruled list: header block on every page, one ruled row per data row, a total row, page numbers.

    total: (label, column index of the amount, field of the amount) printed as the last row.
    detail: (dataset, cols) printed below each main row (master and detail).
    """
    W = printable(landscape)
    scale = W / sum(c.width for c in cols)
    xs, x = [], 0.0
    for c in cols:
        xs.append(x)
        x += c.width * scale
    widths = [c.width * scale for c in cols]

    header = [memo("Title", 0, 0, W, 36, title, halign="haCenter", font=TITLE_FONT)]
    y = 40
    if subtitle:
        header.append(memo("Project", 0, y, W * 0.65, 22, "工程名称：[JBXX_GCSX_GCMC]"))
        header.append(memo("Section", W * 0.65, y, W * 0.35, 22, "标段：[BDMC]", halign="haRight"))
        y += 24
    if note:
        header.append(memo("Note", 0, y, W, 22, note, halign="haRight"))
        y += 22
    for i, c in enumerate(cols):
        header.append(memo("H%d" % i, xs[i], y, widths[i], 30, c.header, frame=15, halign="haCenter",
                           font=HEAD_FONT))
    y += 30
    bands = [band("TfrxPageHeader", "PageHeader1", 0, y, header)]

    cells = []
    for i, c in enumerate(cols):
        cells.append(memo("C%d" % i, xs[i], 0, widths[i], 24, c.text, frame=15,
                          halign=c.align, stretch=True, fmt=c.fmt, hide_zeros=bool(c.fmt)))
    # With detail lines below, a main row without any still prints.
    bands.append(band("TfrxMasterData", "MasterData1", y + 20, 24, cells,
                      'DataSet="frxDataset" DataSetName="Dataset" RowCount="0" Stretched="True"'
                      + (' PrintIfDetailEmpty="True"' if detail else '')))
    top = y + 60
    if detail:
        dname, dcols = detail
        dscale = W / sum(c.width for c in dcols)
        dx, dcells = 0.0, []
        for i, c in enumerate(dcols):
            dcells.append(memo("D%d" % i, dx, 0, c.width * dscale, 20, c.text, frame=15, halign=c.align,
                               stretch=True, fmt=c.fmt, hide_zeros=bool(c.fmt), font={"height": -12}))
            dx += c.width * dscale
        bands.append(band("TfrxDetailData", "DetailData1", top, 20, dcells,
                          'DataSet="frx%s" DataSetName="%s" RowCount="0" Stretched="True"' % (dname, dname)))
        top += 40
    if total:
        label, idx, fieldname = total
        sumcells = [memo("TotalLabel", 0, 0, xs[idx], 26, label, frame=15, halign="haCenter", font=HEAD_FONT),
                    memo("TotalValue", xs[idx], 0, widths[idx], 26,
                         '[SUM(<Dataset."%s">,MasterData1)]' % fieldname, frame=15, halign="haRight", fmt=MONEY)]
        if idx + 1 < len(cols):
            sumcells.append(memo("TotalRest", xs[idx + 1], 0, W - xs[idx + 1], 26, "", frame=15))
        bands.append(band("TfrxReportSummary", "ReportSummary1", top, 26, sumcells))
        top += 40
    bands.append(band("TfrxPageFooter", "PageFooter1", top + 40, 26,
                      [memo("PageNo", 0, 4, W, 20, "第 [Page#] 页 共 [TotalPages#] 页", halign="haCenter")]))
    return report([page(bands, landscape)], datasets)


def cover(lines, heading, sub=None, rows=None):
    """A cover page: the project, the heading and the signature and seal lines."""
    W = printable(False)
    objs = [memo("Project", 0, 120, W, 40, "[JBXX_GCSX_GCMC]", halign="haCenter",
                 font={"name": "黑体", "height": -29, "style": 1}),
            memo("Heading", 0, 200, W, 60, heading, halign="haCenter", font={"name": "黑体", "height": -45, "style": 1})]
    y = 270
    if sub:
        objs.append(memo("Sub", 0, y, W, 30, sub, halign="haCenter", font={"name": "宋体", "height": -21}))
        y += 40
    y = 460
    for i, (label, value, hint) in enumerate(lines):
        objs.append(memo("L%d" % i, 0, y, 300, 30, label, halign="haRight", font={"height": -19}))
        objs.append(memo("V%d" % i, 300, y, 330, 30, value, frame=8, halign="haCenter", font={"height": -19}))
        if hint:
            objs.append(memo("G%d" % i, 300, y + 30, 330, 20, hint, halign="haCenter", font={"height": -13}))
        y += 70
    objs.append(memo("Date", 0, y + 40, W, 30, "编制时间：      年    月    日", halign="haCenter", font={"height": -19}))
    return report([page([band("TfrxReportTitle", "ReportTitle1", 0, 1000, objs)])])


def total_price():
    """The bid total: amount in figures and in Chinese capital words, signatures."""
    W = printable(False)
    sum_expr = 'SUM(<Dataset."合计">,MasterData1)'
    objs = [
        memo("Title", 0, 60, W, 50, "投 标 总 价", halign="haCenter", font={"name": "黑体", "height": -37, "style": 1}),
        memo("ProjectL", 0, 180, 230, 30, "工程名称：", halign="haRight", font={"height": -19}),
        memo("ProjectV", 230, 180, W - 260, 30, "[JBXX_GCSX_GCMC]", frame=8, font={"height": -19}),
        memo("SmallL", 0, 240, 230, 30, "投标总价（小写）：", halign="haRight", font={"height": -19}),
        memo("SmallV", 230, 240, W - 260, 30, "[%s #n#,##0.00] 元" % sum_expr, frame=8, font={"height": -19}),
        memo("BigL", 0, 300, 230, 30, "（大写）：", halign="haRight", font={"height": -19}),
        memo("BigV", 230, 300, W - 260, 30, "[RMB(%s)]" % sum_expr, frame=8, font={"height": -19}),
        memo("BidderL", 0, 420, 290, 30, "投标人：", halign="haRight", font={"height": -19}),
        memo("BidderV", 290, 420, 300, 30, "[JBXX_TB_TBR]", frame=8, halign="haCenter", font={"height": -19}),
        memo("BidderH", 290, 450, 300, 20, "（单位盖章）", halign="haCenter"),
        memo("RepL", 0, 500, 290, 30, "法定代表人或其委托代理人：", halign="haRight", font={"height": -19}),
        memo("RepV", 290, 500, 300, 30, "[JBXX_TB_FDDBR]", frame=8, halign="haCenter", font={"height": -19}),
        memo("RepH", 290, 530, 300, 20, "（签字或盖章）", halign="haCenter"),
        memo("MakerL", 0, 580, 290, 30, "编制人：", halign="haRight", font={"height": -19}),
        memo("MakerV", 290, 580, 300, 30, "", frame=8, font={"height": -19}),
        memo("MakerH", 290, 610, 300, 20, "（造价人员签字盖专用章）", halign="haCenter"),
        memo("Date", 0, 680, W, 30, "编制时间：      年    月    日", halign="haCenter", font={"height": -19}),
    ]
    bands = [band("TfrxMasterData", "MasterData1", 10, 0, [], 'DataSet="frxDataset" DataSetName="Dataset" RowCount="0"'),
             band("TfrxReportSummary", "ReportSummary1", 40, 760, objs)]
    return report([page(bands)])


def explanation(title):
    W = printable(False)
    objs = [memo("Title", 0, 0, W, 40, title, halign="haCenter", font=TITLE_FONT),
            memo("Project", 0, 44, W, 24, "工程名称：[JBXX_GCSX_GCMC]")]
    body = [memo("Rich1", 0, 0, W, 30, "", stretch=False, valign="vaTop",
                 extra='StretchMode="smActualHeight"')]
    bands = [band("TfrxReportTitle", "ReportTitle1", 0, 72, objs),
             band("TfrxMasterData", "MasterData1", 100, 30, body, 'RowCount="1" Stretched="True"'),
             band("TfrxPageFooter", "PageFooter1", 200, 26,
                  [memo("PageNo", 0, 4, W, 20, "第 [Page#] 页 共 [TotalPages#] 页", halign="haCenter")])]
    return report([page(bands)])


def item_cols(priced, equipment):
    # The equipment columns take their room from the name, so that eight-figure amounts fit.
    cols = [Col("序号", 40, field("序号"), "haCenter"),
            Col("项目编码", 95, field("项目编码"), "haCenter"),
            Col("项目名称", 160 if equipment else 190, field("名称")),
            Col("计量\n单位", 45, field("单位"), "haCenter"),
            Col("工程数量", 75, field("数量"), "haRight", fmt=MONEY)]
    if priced:
        cols += [Col("单价（元）", 75, field("建安单价"), "haRight", money=True),
                 Col("合价（元）", 90, field("建安合价"), "haRight", money=True)]
        if equipment:
            cols += [Col("设备费单价\n（元）", 80, field("设备费单价"), "haRight", money=True),
                     Col("设备费合价\n（元）", 90, field("设备费合价"), "haRight", money=True)]
    cols += [Col("主要技术\n条款编码", 70 if equipment else 80, field("主要技术条款编码"), "haCenter"),
             Col("备注", 50 if equipment else 60, field("备注"))]
    return cols


def summary_cols(amount_title):
    return [Col("序号", 50, field("序号"), "haCenter"), Col("工程项目名称", 300, field("项目名称")),
            Col(amount_title, 130, field("合计"), "haRight", money=True), Col("备注", 110, field("备注"))]


def resource_cols(price_title, price_field, extra=()):
    # The unit goes on its own line so that a narrow price column never breaks inside a word.
    if "\n" not in price_title:
        price_title = price_title.replace("（", "\n（", 1)
    # Further columns take their room from the name and the characteristics, never from the figures.
    narrow = 25 * len(extra)
    cols = [Col("序号", 40, field("序号"), "haCenter"), Col("编码", 70, field("编码"), "haCenter"),
            Col("材料名称", 130 - narrow, field("材料名称")), Col("型号规格", 100 - narrow, field("型号规格")),
            Col("计量\n单位", 50, field("计量单位"), "haCenter"), Col("数量", 85, field("数量"), "haRight", fmt=MONEY),
            Col(price_title, 90, field(price_field), "haRight", money=True)]
    cols += list(extra)
    cols.append(Col("备注", 70, field("备注")))
    return cols


def bid_forms():
    f = {}
    f["表3-1 封面"] = ("JBXX", cover([("投标人：", "[JBXX_TB_TBR]", "（单位盖章）"),
                                       ("法定代表人或其委托代理人：", "[JBXX_TB_FDDBR]", "（签字或盖章）"),
                                       ("造价工程师及注册证号：", "", "（签字盖专用章）")],
                                      "工程量清单报价表", "投 标 文 件"))
    f["表3-2 投标总价"] = ("GCHZDBD", total_price())
    f["表3-3 工程量清单计价汇总表"] = ("GCHZ", table_form("工程量清单计价汇总表", summary_cols("金额（元）"),
                                                      total=None, note="单位：元"))
    works = [("表3-4 建筑工程分类分项工程量清单计价表", "JZGC", "建筑工程分类分项工程量清单计价表", False),
             ("表3-5 机电设备及安装工程分类分项工程量清单计价表", "JDGC", "机电设备及安装工程分类分项工程量清单计价表", True),
             ("表3-6 金属结构设备及安装工程分类分项工程量清单计价表", "JSGC", "金属结构设备及安装工程分类分项工程量清单计价表", True)]
    for name, token, title, equipment in works:
        f[name] = (token, table_form(title, item_cols(True, equipment), landscape=True))
    f["表3-7 措施项目清单计价表"] = ("CSXM", table_form("措施项目清单计价表", [
        Col("序号", 50, field("序号"), "haCenter"), Col("项目名称", 300, field("名称")),
        Col("金额（元）", 130, field("建安合价"), "haRight", money=True), Col("备注", 110, field("备注"))]))
    f["表3-8 其他项目清单计价表"] = ("QTXM", table_form("其他项目清单计价表", summary_cols("金额（元）")))
    f["表3-9 零星工作项目计价表"] = ("LXXM", table_form("零星工作项目计价表", [
        Col("序号", 50, field("序号"), "haCenter"), Col("名称", 200, field("项目名称")),
        Col("型号规格", 120, field("型号规格")), Col("计量单位", 60, field("单位"), "haCenter"),
        Col("单价（元）", 90, field("单价"), "haRight", money=True), Col("备注", 80, field("备注"))]))
    f["表3-10 工程量清单单价组合表"] = ("GCLQD", table_form("工程量清单单价组合表", [
        Col("序号", 40, field("序号"), "haCenter"), Col("项目编码", 90, field("项目编码"), "haCenter"),
        Col("类别", 35, field("类别"), "haCenter"), Col("项目名称", 170, field("名称")),
        Col("单位", 40, field("单位"), "haCenter"), Col("数量", 70, field("数量"), "haRight", fmt=MONEY),
        Col("单价（元）", 70, field("建安单价"), "haRight", money=True),
        Col("合价（元）", 85, field("建安合价"), "haRight", money=True),
        Col("人工费", 60, field("人工费"), "haRight", money=True),
        Col("材料费", 60, field("材料费"), "haRight", money=True),
        Col("机械费", 60, field("机械费"), "haRight", money=True),
        Col("单价组合", 150, field("单价组合"))], landscape=True, datasets=("Dataset",)))
    f["表3-11 电、风、水、砂石基础单价汇总表"] = ("RCJ_CJHZ", table_form("电、风、水、砂石基础单价汇总表", resource_cols(
        "预算价格（元）", "单价")))
    f["表3-12 混凝土（砂浆）配合比材料费表"] = ("PHB", table_form("混凝土（砂浆）配合比材料费表", [
        Col("编号", 60, field("编码"), "haCenter"), Col("混凝土强度等级", 80, field("混凝土强度"), "haCenter"),
        Col("水泥强度等级", 70, field("水泥强度"), "haCenter"), Col("级配", 40, field("级配"), "haCenter"),
        Col("水灰比", 50, field("水灰比"), "haCenter"),
        Col("水泥（kg）", 60, field("水泥"), "haRight", money=True), Col("砂（m³）", 55, field("砂"), "haRight", money=True),
        Col("石（m³）", 55, field("石"), "haRight", money=True), Col("水（m³）", 55, field("水"), "haRight", money=True),
        Col("粉煤灰（kg）", 60, field("粉煤灰"), "haRight", money=True),
        Col("外加剂（kg）", 60, field("外加剂"), "haRight", money=True),
        Col("单价（元/m³）", 75, field("单价"), "haRight", money=True), Col("备注", 60, field("备注"))], landscape=True))
    f["表3-13 主要材料预算价格汇总表"] = ("RCJ_ZYCL", table_form("主要材料预算价格汇总表", resource_cols(
        "预算价格（元）", "单价")))
    f["表3-14 施工机械台班费汇总表"] = ("JXTB", table_form("施工机械台时（班）费汇总表", [
        Col("序号", 40, field("序号"), "haCenter"), Col("编码", 60, field("编码"), "haCenter"),
        Col("机械名称", 140, field("机械名称")), Col("型号规格", 90, field("型号规格")),
        Col("一类费用", 70, field("一类费用"), "haRight", money=True), Col("人工", 60, field("人工"), "haRight", money=True),
        Col("汽油", 55, field("汽油"), "haRight", money=True), Col("柴油", 55, field("柴油"), "haRight", money=True),
        Col("电", 55, field("电"), "haRight", money=True), Col("风", 50, field("风"), "haRight", money=True),
        Col("水", 50, field("水"), "haRight", money=True), Col("合计（元）", 75, field("合计"), "haRight", money=True),
        Col("备注", 55, field("备注"))], landscape=True))
    dehl = ("frxDatasetDehl", [Col("", 40, ""), Col("", 95, '[frxDatasetDehl."编码"]', "haCenter"),
                               Col("", 190, '[frxDatasetDehl."材料名称"] [frxDatasetDehl."型号规格"]'),
                               Col("", 45, '[frxDatasetDehl."计量单位"]', "haCenter"),
                               Col("", 75, '[frxDatasetDehl."数量"]', "haRight", fmt="#,##0.0000"),
                               Col("", 75, '[frxDatasetDehl."单价"]', "haRight", money=True),
                               # The line's amount: its quantity at its price.
                               Col("", 90, '[<frxDatasetDehl."数量"> * <frxDatasetDehl."单价">]', "haRight",
                                   money=True),
                               Col("", 140, '[frxDatasetDehl."备注"]')])
    f["表3-15 单价计算表"] = ("GCLQDEX", table_form("单价计算表", [
        Col("序号", 40, field("序号"), "haCenter"), Col("定额编号", 95, field("项目编码"), "haCenter"),
        Col("名称", 190, field("名称")), Col("单位", 45, field("单位"), "haCenter"),
        Col("数量", 75, field("数量"), "haRight", fmt=MONEY), Col("单价（元）", 75, field("建安单价"), "haRight", money=True),
        Col("合价（元）", 90, field("建安合价"), "haRight", money=True), Col("备注", 140, field("备注"))],
        landscape=True, datasets=("Dataset", "frxDatasetDehl"), detail=dehl))
    f["表3-16 参与商务标评审的工程量清单项目表"] = ("JOINPSQD", table_form("参与商务标评审的工程量清单项目表", [
        Col("序号", 40, field("序号"), "haCenter"), Col("项目编码", 95, field("项目编码"), "haCenter"),
        Col("项目名称", 200, field("名称")), Col("单位", 45, field("单位"), "haCenter"),
        Col("工程数量", 80, field("数量"), "haRight", fmt=MONEY),
        Col("单价（元）", 80, field("建安单价"), "haRight", money=True),
        Col("合价（元）", 95, field("建安合价"), "haRight", money=True)], landscape=True))
    f["表3-17 参与商务标评审的主要材料和设备价格表"] = ("RCJ_ZYCL", table_form(
        "参与商务标评审的主要材料和设备价格表", resource_cols("单价（元）", "单价")))
    f["表3-18 招标人供应材料价格汇总表"] = ("ZBCLHZ", table_form("招标人供应材料价格汇总表", resource_cols(
        "供应价（元）", "供应单价", [Col("供应条件", 90, field("供应条件"))])))
    return f


def tender_forms():
    f = {}
    f["表2-1 封面"] = ("JBXX", cover([("招标人：", "[JBXX_ZB_ZBR]", "（单位盖章）"),
                                       ("招标代理机构：", "[JBXX_ZB_ZBDL]", "（单位盖章）"),
                                       ("法定代表人或其委托代理人：", "", "（签字或盖章）")],
                                      "工程量清单", "招 标 文 件"))
    f["表2-2 填表说明"] = ("JBXXEX", explanation("填 表 说 明"))
    f["表2-3 总说明"] = ("JBXXEX", explanation("总 说 明"))
    f["表2-4 工程量清单汇总表"] = ("GCHZ", table_form("工程量清单汇总表", summary_cols("金额（元）")))
    works = [("表2-5 建筑工程分类分项工程量清单", "JZGC", "建筑工程分类分项工程量清单"),
             ("表2-6 机电设备及安装工程分类分项工程量清单", "JDGC", "机电设备及安装工程分类分项工程量清单"),
             ("表2-7 金属结构设备及安装工程分类分项工程量清单", "JSGC", "金属结构设备及安装工程分类分项工程量清单")]
    for name, token, title in works:
        f[name] = (token, table_form(title, item_cols(False, False)))
    f["表2-8 措施项目清单"] = ("CSXM", table_form("措施项目清单", [
        Col("序号", 60, field("序号"), "haCenter"), Col("项目名称", 380, field("名称")), Col("备注", 150, field("备注"))]))
    f["表2-9 其他项目清单"] = ("QTXM", table_form("其他项目清单", summary_cols("金额（元）")))
    f["表2-10 零星工作项目清单"] = ("LXXM", table_form("零星工作项目清单", [
        Col("序号", 50, field("序号"), "haCenter"), Col("名称", 220, field("项目名称")),
        Col("型号规格", 140, field("型号规格")), Col("计量单位", 70, field("单位"), "haCenter"),
        Col("备注", 110, field("备注"))]))
    f["表2-11 招标人供应材料价格表"] = ("RCJ_JGCL", table_form("招标人供应材料价格表", [
        Col("序号", 40, field("序号"), "haCenter"), Col("材料名称", 140, field("材料名称")),
        Col("型号规格", 100, field("型号规格")), Col("计量单位", 60, field("计量单位"), "haCenter"),
        Col("供应价（元）", 85, field("供应单价"), "haRight", money=True), Col("供应条件", 110, field("供应条件")),
        Col("备注", 70, field("备注"))]))
    f["表2-12 招标人提供施工设施表"] = ("RCJ_JGJX", table_form("招标人提供施工设施表", [
        Col("序号", 40, field("序号"), "haCenter"), Col("设备名称", 170, field("材料名称")),
        Col("型号规格", 120, field("型号规格")), Col("计量单位", 60, field("计量单位"), "haCenter"),
        Col("数量", 80, field("数量"), "haRight", fmt=MONEY), Col("备注", 120, field("备注"))]))
    return f


def check_form():
    return table_form("符合性检查报表", [
        Col("项目名称", 150, field("项目名称")), Col("检查描述", 200, field("检查描述")),
        Col("行号", 40, field("行号"), "haCenter"), Col("编码", 90, field("编码"), "haCenter"),
        Col("名称", 150, field("名称")), Col("填报值", 80, field("填报值"), "haRight"),
        Col("计算值", 80, field("计算值"), "haRight")], landscape=True)


def write(folder, forms):
    os.makedirs(folder, exist_ok=True)
    for name, (token, xml) in forms.items():
        with open(os.path.join(folder, name + ".fr3"), "w", encoding="utf-8", newline="\r\n") as fh:
            fh.write(xml)
        if token:
            with open(os.path.join(folder, name + ".rpm"), "w", encoding="ascii", newline="\r\n") as fh:
                fh.write("[DataSet]\nToken=%s\n" % token)


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    write(os.path.join(root, "投标报表"), bid_forms())
    write(os.path.join(root, "招标报表"), tender_forms())
    write(os.path.join(root, "检查报表"), {"符合性检查报表": (None, check_form())})
