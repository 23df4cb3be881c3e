#pragma once
// Small helpers of the drawing import: dropping an element that was built inside a
// document only for one step, the style name of a text element, and the host
// material that took the place of a source material. They keep no state.
#include <cstdint>
#include <string>

class ACAttributeCreator;
class CACDocument;
class CACDocumentElement;
class CACText;

// Takes the element's last entry out of the document's owned elements (the others
// keep their order) and then deletes the element. An element the list does not
// hold is left alone and not deleted; a null one is only taken out of the list.
void RemoveDocumentElement(CACDocument& document, CACDocumentElement* element);
// A copy of the text's style name.
std::string GetDocumentElementName(const CACText& text);
// The host material that replaced the source material, or the index itself when none did.
int32_t LookupMappedIndex(const ACAttributeCreator& creator, const int16_t& index);
