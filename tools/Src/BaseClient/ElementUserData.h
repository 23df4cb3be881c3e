#pragma once
// An element's user data, which the base add-on keeps ('KXC1').
struct API_Guid;
class KorvexUserData;

// Fills the document with the element's user data: 0 on success, else the host's
// code or the document's parse error (the document is then reset). An element
// without user data reads as the empty document.
int GetElementUserData(const API_Guid& guid, KorvexUserData& document);
