/*
 * Edits a document's owned-element list and answers style name and material index lookups.
 */
#include "CatalogueAttributes/DocumentElementHelpers.h"

#include <algorithm>

#include "CatalogueAttributes/ACAttributeCreator.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACText.h"

void RemoveDocumentElement(CACDocument& document, CACDocumentElement* element)
{
    std::vector<CACDocumentElement*>& owned = document.ownedElements;
    // The elements built for one step stand at the end, where the search begins.
    const auto found = std::find(owned.rbegin(), owned.rend(), element);
    if (found == owned.rend())
        return;
    // base() points one past the found entry, so std::next is needed to erase that entry.
    owned.erase(std::next(found).base());
    document.DestroyElement(element);
}

std::string GetDocumentElementName(const CACText& text)
{
    return text.styleName;
}

int32_t LookupMappedIndex(const ACAttributeCreator& creator, const int16_t& index)
{
    const int32_t widened = index;
    const auto found = creator.materialIndexMap.lower_bound(widened);
    // With keys 3 and 7, index 5 finds 7, fails the equality test and stays 5.
    return found != creator.materialIndexMap.end() && found->first == widened ? found->second : widened;
}
