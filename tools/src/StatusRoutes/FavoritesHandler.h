#pragma once
// "favorite/(id)": the tree of the host's favourites by folder (every favourite
// name in its folder's "_favorites" array; the query key "type" names one element
// kind, a kind without a host type lists them all), and with an id the favourite
// of that name as an element record. Every request is answered on the main thread.
#include <string>

#include <json/value.h>

#include "GS/GSTypes.h"
#include "Network/MHTTPRequestHandler.h"

class AddonBase;
class ElementHandler;

class FavoritesHandler : public MHTTPRequestHandler {
public:
    static constexpr const char* UnknownRequest = "Unknown request";
    static constexpr const char* FailedToGetDetails = "Failed to get favorite details";

    // Registers the route; the add-on and the element handler stay the caller's.
    FavoritesHandler(AddonBase& addon, ElementHandler& elementHandler);
    ~FavoritesHandler() override;
    FavoritesHandler(const FavoritesHandler&) = delete;
    FavoritesHandler& operator=(const FavoritesHandler&) = delete;

    void HandleRequest(HTTPRequest& request) override;

private:
    // The favourite's records as {"element": ...}, or {"error", "error_message"
    // and, when the element writer threw, "exception"}.
    Json::Value ReadFavorite(const std::wstring& name);

    AddonBase& m_addon;
    ElementHandler& m_elementHandler;
};

// The favourites of the host type (0: of every type 1 to 69) as a folder tree.
Json::Value ListFavorites(Int32 hostType);
