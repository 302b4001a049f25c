// varnok: the windowed program over the core.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "app/gui/main_window.h"
#include "package/setinfo.h"
#include "reports/render/qt_support.h"
#include "shell/startup.h"
#include "shell/write_journal.h"
#include "shell/ui/qt_text.h"
#include "shell/ui/qt_ui_port.h"

namespace {
using namespace varnok;
namespace fs = std::filesystem;

// --home takes the argument after it, so a --home given last is ignored. Next comes VARNOK_HOME
// when it is set and non-empty, then the executable's folder. Relative paths are made absolute
// against the current folder.
fs::path installationFolder(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--home") == 0) return fs::absolute(argv[i + 1]);
  if (const char* env = std::getenv("VARNOK_HOME"); env && *env) return fs::absolute(env);
  return executableFolder();
}

// One local socket per installation: a second start asks the running program to come forward.
QString instanceServerName(const fs::path& exeDir) {
  // weakly_canonical first, so two spellings of the same folder hash alike. The first 16 hex
  // digits of the SHA-1 keep the server name short.
  const auto hash = QCryptographicHash::hash(ui::qs(fs::weakly_canonical(exeDir)).toUtf8(), QCryptographicHash::Sha1);
  return QStringLiteral("varnok-") + QString::fromLatin1(hash.toHex().left(16));
}

bool raiseRunningInstance(const QString& server) {
  QLocalSocket socket;
  socket.connectToServer(server);
  // Waits up to two seconds to connect and one second to write. The result is false only when no
  // connection was made; main exits with 0 either way.
  if (!socket.waitForConnected(2000)) return false;
  socket.write("raise\n");
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

void useChineseFonts(QApplication& app) {
  // After the font substitutions, the first of the two families that is installed becomes the
  // application font at 10 points. With neither installed, the default font stays.
  reports::render::installFontSubstitutions();
  const QStringList families = QFontDatabase::families();
  for (const char* family : {"Microsoft YaHei", "WenQuanYi Micro Hei"}) {
    if (families.contains(QString::fromUtf8(family), Qt::CaseInsensitive)) {
      QFont f(QString::fromUtf8(family));
      f.setPointSizeF(10);
      app.setFont(f);
      return;
    }
  }
}

QPixmap splashPicture(const StartupState& state) {
  QPixmap picture;
  // An empty or unreadable picture leaves the pixmap null and falls through to the drawn field.
  if (!state.splashPicture.empty())
    picture.loadFromData(reinterpret_cast<const uchar*>(state.splashPicture.data()),
                         static_cast<uint>(state.splashPicture.size()));
  QPixmap out(420, 260);
  if (!picture.isNull()) {
    // Scaled to exactly 420 by 260, stretching when the proportions differ.
    out = picture.scaled(420, 260, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
  }
  // Without a picture of its own the installation shows its title on a plain field.
  out.fill(QColor(0x1F, 0x5F, 0x99));
  QPainter p(&out);
  p.setPen(Qt::white);
  QFont f = QApplication::font();
  f.setPointSizeF(15);
  f.setBold(true);
  p.setFont(f);
  // The wrapped title sits in the upper part, with 60 pixels kept free at the bottom for the mode
  // line drawn next.
  p.drawText(out.rect().adjusted(20, 20, -20, -60), Qt::AlignCenter | Qt::TextWordWrap, ui::qs(state.appTitle));
  f.setPointSizeF(10);
  f.setBold(false);
  p.setFont(f);
  p.drawText(out.rect().adjusted(20, 0, -20, -20), Qt::AlignHCenter | Qt::AlignBottom,
             QString::fromUtf8(state.setInfo.IsTender ? "招标版  正在启动…" : "投标版  正在启动…"));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("varnok");
  // Archive entry names need a UTF-8 character type whatever the user's locale.
  std::setlocale(LC_CTYPE, "C.UTF-8");

  const fs::path home = installationFolder(argc, argv);
  // The lock is taken before the recovery below, so a second start never touches the working
  // folder. It only signals the running program and exits with 0.
  const auto lock = InstanceLock::acquire(home);
  const QString serverName = instanceServerName(home);
  if (!lock) {
    raiseRunningInstance(serverName);
    return 0;
  }
  // A command-line run killed half-way is undone before anything reads the working folder; left
  // for later, its journal would undo this session's saves.
  std::string undone;
  try {
    // Each undone file is listed relative to the installation. If recovery throws, its error text
    // is shown in place of the list.
    for (const auto& file : recoverInterruptedWrites(home)) undone += "\n" + file.lexically_relative(home).string();
  } catch (const std::exception& e) {
    undone = std::string("\n") + e.what();
  }

  QTranslator qtTexts;
  // Qt's own dialog texts switch to Chinese only when the translation file is found. qtTexts lives
  // until main returns, for as long as it stays installed.
  if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  useChineseFonts(app);
  if (!undone.empty()) QMessageBox::information(nullptr, QString::fromUtf8("提示"), ui::qs(kInterruptedWritesUndone + undone));
  // Dates and sizes in Qt's own dialogs read as a Chinese desktop shows them.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  const QString icon = ui::qs(home / "varnok.png");
  if (QFile::exists(icon)) QApplication::setWindowIcon(QIcon(icon));

  AppContext ctx;
  ctx.folders = Folders::under(home);
  const StartupState started = startUpInstallation(ctx.folders);
  ctx.setInfo = started.setInfo;
  ctx.appTitle = started.appTitle;

  QSplashScreen splash(splashPicture(started));
  splash.show();
  splash.repaint();
  QElapsedTimer shown;
  // The splash stays up for at least one second, processing events in slices of up to 50 ms so it
  // keeps painting.
  shown.start();
  while (shown.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);

  // The settings are read only after the splash has been shown.
  ctx.settings = readSettings(home);
  ui::QtUiPort port;
  ui::MainWindow window(ctx, port);
  port.setOwner(&window);

  QLocalServer server;
  QLocalServer::removeServer(serverName);  // a name left by a program that did not end cleanly
  // The name left over is removed first, because listen fails on a name that is still taken.
  server.listen(serverName);
  QObject::connect(&server, &QLocalServer::newConnection, &window, [&server, &window] {
    // Every pending connection brings the window forward, whatever it sent; the text is never
    // read.
    while (auto* peer = server.nextPendingConnection()) {
      peer->deleteLater();
      window.showMaximized();
      window.raise();
      window.activateWindow();
    }
  });

  window.showMaximized();
  splash.finish(&window);
  // If the frame does not open at start, main returns 0 without entering the event loop.
  if (!window.start()) return 0;
  return QApplication::exec();
}
