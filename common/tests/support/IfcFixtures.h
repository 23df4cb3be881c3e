#pragma once
// Records that IFC test files share.
#include <string>

namespace korvex::test {

// #1 to #5: a person, an organisation, both together, an application and the
// owner history #5 that GUID records refer to.
inline const std::string OwnerHistoryRecords = "#1=IFCPERSON($,$,'',$,$,$,$,$);\n"
                                               "#2=IFCORGANIZATION($,'Korvex',$,$,$);\n"
                                               "#3=IFCPERSONANDORGANIZATION(#1,#2,$);\n"
                                               "#4=IFCAPPLICATION(#2,'1','Korvex','Korvex');\n"
                                               "#5=IFCOWNERHISTORY(#3,#4,$,.ADDED.,$,$,$,1700000000);\n";

} // namespace korvex::test
