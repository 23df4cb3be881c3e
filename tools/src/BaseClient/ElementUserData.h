#pragma once
// An element's user data, which the base add-on keeps ('KXC1').
struct API_Guid;
class KorvexUserData;

// Fills the document with the element's user data: 0 on success, else the host's
// code or the document's parse error (the document is then reset). An element
// without user data reads as the empty document.
int GetElementUserData(const API_Guid& guid, KorvexUserData& document);

// Stores the document as the element's user data (a document that holds nothing
// removes it): 0, else the first error met or the base add-on's answer. User data
// that the base add-on keeps in a newer version than it writes reads as empty,
// so storing over it would lose it: it is left alone and the answer is
// ModuleCommandCall::NewerVersionAnswer.
int SetElementUserData(const API_Guid& guid, const KorvexUserData& document);

// Sends the document as the element's user data with one 'KXC1' "set", without
// looking at what is stored: the base add-on's answer.
int SendElementUserData(const API_Guid& guid, const KorvexUserData& document);
