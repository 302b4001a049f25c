#pragma once
// The answers of the sign-in and enterprise-information services (an XML document whose document
// element has Status, Message and, for lists, Content) and of the platform's getPersonSignInfo.
// Everything here is read as data: nothing in an answer is interpreted beyond these elements.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace varnok {

struct RegisterAnswer {
  std::string status;   // text of Status, blanks trimmed; empty when missing
  std::string message;  // text of Message
  std::shared_ptr<pugi::xml_document> document;

  // Login: "1" is success. Lists: "0" is failure, anything else success.
  bool signInAccepted() const { return status == "1"; }
  bool listRefused() const { return status == "0"; }
};

// Loads the text as a UTF-8 document; raises ServiceError when it is not one.
RegisterAnswer parseRegisterAnswer(std::string_view text);

// GetEnterAptitudeList: per child of Content, the text of its first AptitudeName (empty when missing).
std::vector<std::string> enterpriseAptitudes(const RegisterAnswer& answer);

struct ListedManager {
  std::string name;    // ProManagerName
  std::string idNo;    // IDNo
  // Per child of ManagerAptitudes, the text of each of its AptitudeName children.
  std::vector<std::string> aptitudes;
};
// GetProjectManagerListByUsername: one per child of Content.
std::vector<ListedManager> projectManagers(const RegisterAnswer& answer);

// getPersonSignInfo: whether some unit of Manager/Units has a Projects element with a child.
// Raises ServiceError when the text is not XML.
bool hasProjectUnderConstruction(std::string_view personSignInfo);

}  // namespace varnok
