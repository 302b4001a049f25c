// The answers of the registers read as data: Status/Message/Content in any order, the picker
// elements, and everything that is not a document refused with a ServiceError.
#include <gtest/gtest.h>

#include "services/register_answer.h"
#include "services/soap_client.h"

namespace varnok {
namespace {

// Status and message are trimmed and entity-decoded, and CDATA is unwrapped. Only status "1"
// accepts a sign-in and only "0" refuses a list. Status "2", or no status at all, gives neither
// verdict.
TEST(RegisterAnswer, StatusAndMessageInAnyOrder) {
  struct Case {
    const char* text;
    const char* status;
    const char* message;
    bool accepted, refused;
  } cases[] = {
      {"<R><Status>1</Status><Message>ok</Message></R>", "1", "ok", true, false},
      {"<R><Message>好</Message><Status>1</Status></R>", "1", "好", true, false},
      {"<R><Status> 1 </Status></R>", "1", "", true, false},
      {"<R><Status>0</Status><Message>a &lt;b&gt; &amp; c</Message></R>", "0", "a <b> & c", false, true},
      {"<R><Status>2</Status></R>", "2", "", false, false},
      {"<R><Message>no status</Message></R>", "", "no status", false, false},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><R><Status><![CDATA[0]]></Status></R>", "0", "", false, true},
  };
  // SCOPED_TRACE attaches the case text to any failure raised in this iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto a = parseRegisterAnswer(c.text);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.message, c.message);
    EXPECT_EQ(a.signInAccepted(), c.accepted);
    EXPECT_EQ(a.listRefused(), c.refused);
  }
}

// Empty or blank text, an unclosed root, plain text, mismatched tags and a lone comment are each
// rejected by both parsers.
TEST(RegisterAnswer, NotADocumentIsAServiceError) {
  for (const char* text : {"", "   ", "<R><Status>1</Status>", "not xml", "<R></S>", "<!-- only -->"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseRegisterAnswer(text), ServiceError);
    EXPECT_THROW(hasProjectUnderConstruction(text), ServiceError);
  }
}

// Each entry under Content yields exactly one name: its first AptitudeName. An entry with no
// AptitudeName, or an empty one, yields "". Comments between entries are skipped. An answer
// without Content yields an empty list.
TEST(RegisterAnswer, EnterpriseAptitudesTakeTheFirstNameOfEachEntry) {
  const auto a = parseRegisterAnswer(
      "<R><Status>1</Status><Content><A><AptitudeName>甲</AptitudeName><AptitudeName>乙</AptitudeName></A>"
      "<!-- c --><A><Code>1</Code></A><A><AptitudeName/></A></Content></R>");
  EXPECT_EQ(enterpriseAptitudes(a), (std::vector<std::string>{"甲", "", ""}));
  EXPECT_TRUE(enterpriseAptitudes(parseRegisterAnswer("<R><Status>1</Status></R>")).empty());
}

// Name and IDNo may come in either order. Every AptitudeName inside an entry is collected in
// order, so the second entry contributes both b and c and skips Other. An empty manager element
// still counts as a manager, with empty fields. Content may also precede Status.
TEST(RegisterAnswer, ManagersWithAndWithoutQualifications) {
  const auto a = parseRegisterAnswer(
      "<R><Content>"
      "<M><ProManagerName>张三</ProManagerName><IDNo>1</IDNo><ManagerAptitudes>"
      "<X><AptitudeName>a</AptitudeName></X><X><AptitudeName>b</AptitudeName><Other>z</Other>"
      "<AptitudeName>c</AptitudeName></X></ManagerAptitudes></M>"
      "<M><IDNo>2</IDNo><ProManagerName>李四</ProManagerName><ManagerAptitudes/></M>"
      "<M/></Content><Status>1</Status></R>");
  const auto m = projectManagers(a);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].name, "张三");
  EXPECT_EQ(m[0].idNo, "1");
  EXPECT_EQ(m[0].aptitudes, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(m[1].name, "李四");
  EXPECT_TRUE(m[1].aptitudes.empty());
  EXPECT_EQ(m[2].name, "");
  EXPECT_EQ(m[2].idNo, "");
}

// Busy only when some unit's Projects element holds at least one child. An empty Projects, a child
// under another element name, or a missing Units or Manager all mean not busy.
TEST(RegisterAnswer, ProjectsUnderConstruction) {
  struct Case {
    const char* text;
    bool busy;
  } cases[] = {
      {"<R><Manager><Units><U><Projects/></U><U><Projects><P/></Projects></U></Units></Manager></R>", true},
      {"<R><Manager><Units><U><Projects/></U><U><Projects></Projects></U></Units></Manager></R>", false},
      {"<R><Manager><Units/></Manager></R>", false},
      {"<R><Manager/></R>", false},
      {"<R/>", false},
      {"<R><Manager><Units><U><Other><P/></Other></U></Units></Manager></R>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hasProjectUnderConstruction(c.text), c.busy);
  }
}

// Text is escaped for < and &, while double quotes pass through unchanged. The operation element
// carries the namespace as its default xmlns, and the envelope begins with the XML declaration.
TEST(SoapEnvelope, ParametersAreEscapedTextInTheOperationsNamespace) {
  const auto env = buildEnvelope("http://ns/", {"Login", {{"username", "a<b&c"}, {"pwd", "\"中\""}}, {}});
  EXPECT_NE(env.find("<Login xmlns=\"http://ns/\"><username>a&lt;b&amp;c</username><pwd>\"中\"</pwd></Login>"),
            std::string::npos)
      << env;
  EXPECT_EQ(env.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
}

// With an empty result name, the result element is OPResult. Prefixed elements match by their
// local name. Escaped text comes back decoded, and a result that holds elements comes back as its
// inner markup.
TEST(SoapEnvelope, ResultFaultAndBrokenReplies) {
  const std::string head = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
  const std::string tail = "</s:Body></s:Envelope>";
  EXPECT_EQ(readSoapResult(head + "<LoginResponse><LoginResult>&lt;R/&gt;</LoginResult></LoginResponse>" + tail,
                           "Login", ""),
            "<R/>");
  EXPECT_EQ(readSoapResult(head + "<x:getPersonSignInfoResponse xmlns:x=\"u\"><x:out>t</x:out></x:getPersonSignInfoResponse>" +
                               tail,
                           "getPersonSignInfo", "out"),
            "t");
  EXPECT_EQ(readSoapResult(head + "<LoginResponse><LoginResult><R><Status>1</Status></R></LoginResult></LoginResponse>" +
                               tail,
                           "Login", ""),
            "<R><Status>1</Status></R>");
  // Each broken reply must raise a ServiceError whose message contains the given cause.
  struct Bad {
    std::string reply;
    const char* cause;
  } bad[] = {
      {head + "<s:Fault><faultcode>s:Server</faultcode><faultstring>boom</faultstring></s:Fault>" + tail, "boom"},
      {head + tail, "Body is empty"},
      {head + "<OtherResponse/>" + tail, "instead of LoginResponse"},
      {head + "<LoginResponse><Other/></LoginResponse>" + tail, "no result element"},
      {"<Envelope/>", "no Body"},
      {"<html>error</html>", "not a SOAP envelope"},
      {head + "<LoginResponse>", "not XML"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.reply);
    // try/catch instead of EXPECT_THROW, so the message can be checked. Any other exception type
    // escapes and fails the test.
    try {
      readSoapResult(b.reply, "Login", "");
      ADD_FAILURE() << "no error";
    } catch (const ServiceError& e) {
      EXPECT_NE(std::string(e.what()).find(b.cause), std::string::npos) << e.what();
    }
  }
}

// The soap (1.1) address of port P in service S is chosen, skipping the soap12 address listed
// before it. A port with only a SOAP 1.2 address, an unknown port, an unknown service, and a
// truncated document each throw.
TEST(SoapEnvelope, WsdlAddressOfTheNamedServiceAndPort) {
  const std::string wsdl =
      "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\""
      " xmlns:soap12=\"http://schemas.xmlsoap.org/wsdl/soap12/\">"
      "<wsdl:service name=\"Other\"><wsdl:port name=\"P\"><soap:address location=\"http://wrong/\"/></wsdl:port></wsdl:service>"
      "<wsdl:service name=\"S\"><wsdl:port name=\"P12\"><soap12:address location=\"http://twelve/\"/></wsdl:port>"
      "<wsdl:port name=\"P\"><soap12:address location=\"http://twelve/\"/><soap:address location=\"http://right/\"/>"
      "</wsdl:port></wsdl:service></wsdl:definitions>";
  EXPECT_EQ(readWsdlAddress(wsdl, "S", "P"), "http://right/");
  EXPECT_THROW(readWsdlAddress(wsdl, "S", "P12"), ServiceError);
  EXPECT_THROW(readWsdlAddress(wsdl, "S", "Q"), ServiceError);
  EXPECT_THROW(readWsdlAddress(wsdl, "T", "P"), ServiceError);
  EXPECT_THROW(readWsdlAddress("<definitions", "S", "P"), ServiceError);
}

}  // namespace
}  // namespace varnok
