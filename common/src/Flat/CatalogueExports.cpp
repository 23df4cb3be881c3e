// The exports of the catalogue reader that fill user data from a catalogue file.
#include "Addon/CKXDummyProgressListener.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "Flat/FlatBorder.h"
#include "UserData/KorvexUserData.h"

// The caller owns the reader and gives it back through CMaterialXMLParser_Delete.
KXCatalogueReader* CMaterialXMLParser_Create(void)
{
    return Flat::Guard("CMaterialXMLParser_Create", static_cast<KXCatalogueReader*>(nullptr),
        []() { return Flat::HandleOf<KXCatalogueReader>(new CMaterialXMLParser()); });
}

void CMaterialXMLParser_Delete(KXCatalogueReader* reader)
{
    Flat::DeleteHandle<CMaterialXMLParser>("CMaterialXMLParser_Delete", reader);
}

int CMaterialXMLParser_Parse(KXCatalogueReader* reader, const char16_t* path)
{
    return Flat::OnHandle<CMaterialXMLParser>("CMaterialXMLParser_Parse", reader, Flat::FailedInt,
        [path](CMaterialXMLParser& parser) {
            // Parse takes its listener by reference, so a call without progress reporting still
            // has to supply one.
            CKXDummyProgressListener unwatched;
            // The parse result is reduced to a code: 0 for a non-null pointer, FailedInt for null,
            // the same value OnHandle is given for failure.
            return parser.Parse(Flat::WideOf(path), unwatched) != nullptr ? 0 : Flat::FailedInt;
        });
}

bool CMaterialXMLParser_GetUserData(KXCatalogueReader* reader, const char16_t* item, KXUserData* data)
{
    return Flat::OnHandle<CMaterialXMLParser>("CMaterialXMLParser_GetUserData", reader, false,
        [item, data](CMaterialXMLParser& parser) {
            // OnHandle is given only the reader, so this second handle is checked here, before it
            // is dereferenced below.
            if (data == nullptr) {
                Flat::LogNullHandle("CMaterialXMLParser_GetUserData");
                return false;
            }
            return parser.GetUserData(Flat::WideOf(item), *Flat::ObjectOf<KorvexUserData>(data));
        });
}
