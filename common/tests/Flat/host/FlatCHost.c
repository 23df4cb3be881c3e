/* A plain-function host of the flat interface, in C: it loads libKorvex_Common.so
 * with dlopen, binds every export by name, creates an add-on object with every
 * host function and the four handler tables, starts it and pumps the library's
 * main-thread messages, taking commands from standard input meanwhile.
 *
 * Its walls, objects and zones live in C structures and reach the library's
 * element records through the record accessors; a written wall is read back the
 * same way. It also runs a stand-alone server of its own.
 *
 * Usage: FlatCHost <library> <first port> <wait divisor>
 * Commands (one a line): open <tool path>, decorate <IFC path>, serve <first
 * port>, language <name>, setting <index>, delete, quit.
 * It prints "ready", then one line per event: "opened <code>", "decorated <name>",
 * "progress <command> <caption>|<phase>|<phases>|<minimum>|<maximum>|<value>",
 * "serving <port>", "language <code>|<full code>|<name>|<windows id>|<OS X id>",
 * "setting <path>", "written <id>|<pen>|<structure>|<beg_x>|<layers>",
 * "exception <message>", "deleted", "bye". Texts are printed as UTF-8. Exit code
 * 0 when everything went as expected, 2 when an export could not be bound. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "Flat/KorvexFlat.h"

/* Declares one pointer for each export, typed from its declaration in the header, so a changed
   signature is caught when the calls below are compiled. The pointers are null until Bind fills
   them, and nothing may be called through them before that. */
#define X(name) static __typeof__(&name) p_##name;
KX_FLAT_EXPORT_NAMES(X)
#undef X

static pthread_mutex_t g_output = PTHREAD_MUTEX_INITIALIZER;
/* Null before main creates the add-on and again after DeleteAddon, which relies on this to run its
   work only once. */
static KXAddon* g_addon = NULL;
/* Atomic because the library is also called from the answer threads below, so blocks can be taken
   and released on several threads at once. */
static atomic_long g_allocated = 0;

/* The walls of the host's project, in its own memory. */
static const char* const g_walls = "{\"walls\": [{\"id\": \"W-1\", \"length\": 5.5}, {\"id\": \"W-2\", \"length\": 3.0}]}";

/* Prints one whole line under a lock, so lines from the answer threads and the main thread do not
   mix. The flush matters when output goes to a pipe, where a reader would otherwise wait until the
   buffer fills. */
static void Say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    pthread_mutex_lock(&g_output);
    vprintf(format, arguments);
    putchar('\n');
    fflush(stdout);
    pthread_mutex_unlock(&g_output);
    va_end(arguments);
}

static void Sleep(int milliseconds)
{
    /* The nanosecond part must stay below one second, so whole seconds are split off: 1500 becomes
       1 second and 500000000 nanoseconds. */
    struct timespec pause = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

/* UTF-16 of ASCII text, in a buffer of the caller. */
static const char16_t* Wide(const char* text, char16_t* buffer, size_t capacity)
{
    size_t i = 0;
    /* Stops one short of the capacity so that the zero always fits; longer text is cut. The step
       through unsigned char keeps a byte such as 0xC5 at 0x00C5 where char is signed, instead of
       0xFFC5. */
    for (; text[i] != '\0' && i + 1 < capacity; ++i)
        buffer[i] = (char16_t)(unsigned char)text[i];
    buffer[i] = 0;
    return buffer;
}

/* ASCII of UTF-16 text ('?' for anything else). */
static void Narrow(const char16_t* text, char* buffer, size_t capacity)
{
    size_t i = 0;
    /* Null text ends the loop at once and gives an empty string, so callers can pass a string that
       may be missing. */
    for (; text != NULL && text[i] != 0 && i + 1 < capacity; ++i)
        buffer[i] = text[i] < 128 ? (char)text[i] : '?';
    buffer[i] = '\0';
}

/* The allocator the library's objects come from. */
static void* Allocate(size_t size)
{
    atomic_fetch_add(&g_allocated, 1);
    return malloc(size);
}

static void Release(void* block)
{
    /* Freeing null is allowed but matches no allocation, so it must not lower the count. */
    if (block != NULL)
        atomic_fetch_sub(&g_allocated, 1);
    free(block);
}

/* UTF-8 of UTF-16 text, in a buffer of the caller. */
static const char* Utf8(const char16_t* text, char* buffer, size_t capacity)
{
    size_t out = 0;
    for (size_t i = 0; text != NULL && text[i] != 0; ++i) {
        unsigned long code = text[i];
        /* Two surrogates make one code point, and the increment inside the expression consumes the
           second. For D83D DE00 that is 0x10000 + 0xF400 + 0x200 = 0x1F600. Looking one unit ahead
           stays within the text, as the worst case is its terminating zero. */
        if (code >= 0xD800 && code <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        char bytes[4];
        size_t count = 0;
        if (code < 0x80) {
            bytes[count++] = (char)code;
        } else if (code < 0x800) {
            /* For U+017E the upper bits are 5 and the lower six are 0x3E, which gives the bytes C5
               BE. The longer branches split the code in the same way. */
            bytes[count++] = (char)(0xC0 | (code >> 6));
            bytes[count++] = (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes[count++] = (char)(0xE0 | (code >> 12));
            bytes[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
            bytes[count++] = (char)(0x80 | (code & 0x3F));
        } else {
            bytes[count++] = (char)(0xF0 | (code >> 18));
            bytes[count++] = (char)(0x80 | ((code >> 12) & 0x3F));
            bytes[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
            bytes[count++] = (char)(0x80 | (code & 0x3F));
        }
        /* The extra one is the place of the final zero. A character that does not fit whole is
           dropped with all that follows, so the cut never leaves half a character behind. */
        if (out + count + 1 > capacity)
            break;
        memcpy(buffer + out, bytes, count);
        out += count;
    }
    buffer[out] = '\0';
    return buffer;
}

static void OnException(const char* message, int code, const char16_t* report)
{
    (void)code;
    (void)report;
    Say("exception %s", message);
}

/* ---- Host functions of the add-on object. */

static void OnProcessCompleted(KXAddon* addon) { (void)addon; }

static void GetCredentials(const char16_t* resource, bool proxy, const char16_t* realm, int lastError, int id)
{
    (void)resource, (void)proxy, (void)realm, (void)lastError;
    /* Completed inside the call: this host has no user to ask, and the id would otherwise stay
       open. */
    p_CompleteCallback_Strings(id, 1, u"", u"");
}

static void ProcessFiles(const char16_t* directory, int id, KXProgressListener* listener)
{
    (void)directory, (void)listener;
    p_CompleteCallback_String(id, 0, u"nothing to do");
}

static int CustomMessage(int kind, int value, void* data) { (void)kind, (void)value, (void)data; return 0; }
static bool AddonFinished(KXAddon* addon) { (void)addon; return false; }

static int Progress(const KXProgressRecord* record, int command)
{
    char caption[128];
    char phase[128];
    /* The texts are copied to the stack and cut at 127 characters, so nothing of the record is
       kept after the call. */
    Narrow(record->caption, caption, sizeof caption);
    Narrow(record->phaseName, phase, sizeof phase);
    Say("progress %d %s|%s|%d|%g|%g|%g", command, caption, phase, record->phaseCount, record->minimum,
        record->maximum, record->value);
    return 0;
}

/* Gives the library the function that takes its progress records. There is no window behind it;
   each record becomes a line of output. */
static KXProgressFunction CreateProgressWindow(void* mainWindow) { (void)mainWindow; return Progress; }
static int ShowApproval(const char16_t* text, const char16_t* title) { (void)text, (void)title; return 2; }
static bool ShowAlert(const char16_t* text, const char16_t* title) { (void)text, (void)title; return true; }
static bool ShowWarning(const char16_t* text) { (void)text; return true; }
static bool Idle(void) { return false; }
static bool ExecuteUndoable(KXUndoableOperation* operation) { (void)operation; return false; }

/* ---- Status table. */

static void ReplaceJson(KXString* json, const char* text)
{
    /* Swaps the caller's string for a new one. The old one is freed first so that it does not
       leak, and the new one comes from the library's own allocation call because it is handed
       over. The text must be ASCII and shorter than 512 characters, since its byte count is passed
       on as the length of the UTF-16 text. */
    char16_t buffer[512];
    p_KXString_Free(*json);
    Wide(text, buffer, sizeof buffer / sizeof buffer[0]);
    *json = p_KXString_Alloc(buffer, (int)strlen(text));
}

static bool GetSelection(KXString* json, bool flag) { (void)flag; ReplaceJson(json, "{\"ids\": [\"W-1\"]}"); return true; }
static void SetSelection(KXString* json) { (void)json; }
static bool GetPens(KXString* json) { ReplaceJson(json, "[{\"index\": 1, \"color\": \"#000000\"}]"); return true; }
static bool GetAddonInfo(KXString* json) { (void)json; return true; }
static bool GetLocalizationInfo(KXString* json) { (void)json; return true; }
static void ReloadLocalizations(void) {}

/* ---- Attribute table: pens only, listed but not read one by one. */

static int GetAttributes(int type, int flags, KXString* json)
{
    (void)type, (void)flags;
    ReplaceJson(json, "{\"attributes\": [{\"name\": \"Pen 1\", \"id\": \"1\"}]}");
    return 0;
}

static int SupportedTypes(void) { return 1; }

/* ---- Element table: walls, objects and zones, filled from C memory. The
 * request hook answers the wall list itself and leaves single elements to the
 * library, which asks the groups below. */

static int Features(int type) { (void)type; return 3; }

/* The library's own listing (the IFC decoration's) gets no elements. */
static void ListNone(KXStringList* ids) { (void)ids; }

/* The host's wall, as the host keeps it. */
struct HostWall {
    const char* pen;
    const char* composite;
    /* Begin x, begin y, end x, end y, in the order GetWall reads them. */
    double line[4];
    double height;
    /* Gross first, then net. */
    double volume[2];
    /* Matched by index with layerMaterials. In the wall below, the layers add up to the net
       volume: 3.0 + 1.25 = 4.25. */
    double layerVolumes[2];
    const char* layerMaterials[2];
    /* The id of another wall, which GetWall adds to the placement as a relation. */
    const char* connectedTo;
};
static const struct HostWall g_wall = {"3", "Composite-7", {0, 0, 5.5, 0}, 2.75, {4.5, 4.25}, {3.0, 1.25},
    {"Brick", "Mineral wool"}, "W-2"};

static void Copy(char* field, size_t size, const char* text)
{
    /* Cuts text that is too long and still ends it with a zero. The fixed format keeps a percent
       sign in the text from being taken as a directive. */
    snprintf(field, size, "%s", text);
}

/* The header, user data and IFC data every element gets. */
static void FillCommon(KXElementRecord* record, const char16_t* property)
{
    KXElementHeader header;
    /* The header is fetched into a local copy, changed and set again. Fetching first keeps the
       fields this host does not fill, and without the set call the changes would stay in the copy. */
    p_TElementInfo_GetHeader(record, &header);
    header.floor = 1;
    header.layer = 4;
    p_TElementInfo_SetHeader(record, &header);

    KXXmlProperties* properties = p_KorvexUserData_GetProperties(p_TElementInfo_GetUserData(record));
    p_KorvexXMLProperties_SetUniquePropertyValue(properties, "HostNote", u"from C \u017e");
    /* The view is the caller's to delete; the property written through it stays in the element's
       user data. */
    p_KorvexXMLProperties_Delete(properties);

    /* Goes down from set to property to value, each handle obtained from the one before. They are
       released in reverse order, so no handle outlives the one it came from. */
    KXIfcPropertySet* set = p_IFCUserData_GetPropertySetByName(p_TElementInfo_GetIFC(record), u"Pset_Host");
    KXIfcProperty* ifcProperty = p_IFCUserDataPropertySet_GetPropertyByName(set, property);
    KXIfcValue* value = p_IFCUserDataProperty_GetValue(ifcProperty, 0, 0);
    p_IFCUserDataValue_SetValue(value, u"yes");
    p_IFCUserDataValue_Delete(value);
    p_IFCUserDataProperty_Delete(ifcProperty);
    p_IFCUserDataPropertySet_Delete(set);
}

/* Fills the library's record from g_wall in three rounds of fetch, change and set: attributes,
   placement, quantities. The relation and the layers are lists, so they are added through link
   handles found in the fetched structures. */
static void GetWall(int flags, KXElementRecord* record)
{
    (void)flags;
    FillCommon(record, u"IsExternal");

    KXWallAttributes attributes;
    p_WallInfo_GetAttributes(record, &attributes);
    Copy(attributes.contour_pen, sizeof attributes.contour_pen, g_wall.pen);
    attributes.structure.structure_type = 1;
    Copy(attributes.structure.id, sizeof attributes.structure.id, g_wall.composite);
    attributes.wall_type = 0;
    p_WallInfo_SetAttributes(record, &attributes);

    KXWallPlacement placement;
    p_WallInfo_GetPlacement(record, &placement);
    placement.beg_x = g_wall.line[0];
    placement.beg_y = g_wall.line[1];
    placement.end_x = g_wall.line[2];
    placement.end_y = g_wall.line[3];
    placement.height = g_wall.height;
    placement.thickness = 0.3;
    placement.thicknes_end = 0.3;
    p_WallInfo_SetPlacement(record, &placement);
    KXPlacementRelation relation = {1, ""};
    Copy(relation.id, sizeof relation.id, g_wall.connectedTo);
    /* The link was filled in by the placement fetch above, so this has to come after it. The
       relation is added through the link and needs no further set call. */
    p_TElementPlacement_AddRelation(placement.placement_link, &relation);

    KXWallQuantities quantities;
    p_WallInfo_GetQuantities(record, &quantities);
    quantities.volume.gross = g_wall.volume[0];
    quantities.volume.net = g_wall.volume[1];
    quantities.length.min = 5.2;
    quantities.length.max = 5.5;
    p_WallInfo_SetQuantities(record, &quantities);
    for (int i = 0; i < 2; ++i) {
        /* The loop index picks the volume and the material and is also stored in the layer: layer
           0 is Brick with 3.0, layer 1 is Mineral wool with 1.25. */
        KXLayerQuantity layer = {g_wall.layerVolumes[i], 0.0, "", i};
        Copy(layer.building_material, sizeof layer.building_material, g_wall.layerMaterials[i]);
        p_TCompositeQuantities_AddLayer(quantities.layers_link, &layer);
    }
}

/* Reads the written wall back through the accessors and answers its id. */
static const char16_t* SetWall(int flags, KXElementRecord* record)
{
    /* Static because the returned pointer must stay valid after the function ends. The next
       written wall overwrites it, so the caller has to take the text before then. */
    static char16_t written[64];
    (void)flags;
    KXElementHeader header;
    KXWallAttributes attributes;
    KXWallPlacement placement;
    KXWallQuantities quantities;
    p_TElementInfo_GetHeader(record, &header);
    p_WallInfo_GetAttributes(record, &attributes);
    p_WallInfo_GetPlacement(record, &placement);
    p_WallInfo_GetQuantities(record, &quantities);
    (void)quantities;
    /* The last number printed is the header's floor, which FillCommon sets to 1 for elements read
       from this host. */
    Say("written %s|%s|%s|%g|%d", header.id, attributes.contour_pen, attributes.structure.id, placement.beg_x,
        header.floor);
    char id[64];
    /* The answer differs from the id received, W-1 becoming W-1-saved, so the other side can see
       that the host's answer is used. */
    snprintf(id, sizeof id, "%s-saved", header.id);
    return Wide(id, written, sizeof written / sizeof written[0]);
}

static void GetObject(int flags, KXElementRecord* record)
{
    (void)flags;
    FillCommon(record, u"Reference");
    KXObjectAttributes attributes;
    p_ObjectInfo_GetAttributes(record, &attributes);
    Copy(attributes.object, sizeof attributes.object, "Chair 01");
    attributes.is_placeable = 1;
    p_ObjectInfo_SetAttributes(record, &attributes);
    KXParameterRecord width = {"A", 1, {0.6}, 0};
    p_ObjectParameters_AddParameter(attributes.parameters_link, &width);
    KXParameterRecord name = {"name", 2, {0}, 0};
    /* A text parameter holds an index, not the text. The string has to be added first, because
       only that call gives the index the parameter needs. */
    name.value.stringIndex = p_ObjectParameters_AddStringValue(attributes.parameters_link, u"\u017didle");
    p_ObjectParameters_AddParameter(attributes.parameters_link, &name);

    KXObjectPlacement placement;
    p_ObjectInfo_GetPlacement(record, &placement);
    placement.position.x = 2.0;
    placement.position.y = 1.5;
    placement.angle = 0.5;
    p_ObjectInfo_SetPlacement(record, &placement);

    KXObjectQuantities quantities;
    p_ObjectInfo_GetQuantities(record, &quantities);
    quantities.volume = 0.125;
    p_ObjectInfo_SetQuantities(record, &quantities);
}

static void GetZone(int flags, KXElementRecord* record)
{
    (void)flags;
    FillCommon(record, u"Category");
    KXZoneAttributes attributes;
    p_ZoneInfo_GetAttributes(record, &attributes);
    Copy(attributes.name, sizeof attributes.name, "Kitchen");
    Copy(attributes.room_nr, sizeof attributes.room_nr, "1.02");
    attributes.room_height = 2.6;
    p_ZoneInfo_SetAttributes(record, &attributes);
    KXZonePlacement placement;
    p_ZoneInfo_GetPlacement(record, &placement);
    placement.pos_x = 3.0;
    placement.pos_y = 4.0;
    p_ZoneInfo_SetPlacement(record, &placement);
    KXZoneWallPart part = {"W-1", 2, 0.0, 1.0};
    /* Both relations go through the link that the placement fetch filled in. The wall part is
       passed as a record, the other element as a type number and an id. */
    p_ZonePlacement_AddRelatedWallPart(placement.self_link, &part);
    p_ZonePlacement_AddRelatedElement(placement.self_link, 3, "C-1");
    KXZoneQuantities quantities;
    p_ZoneInfo_GetQuantities(record, &quantities);
    quantities.net_area = 12.5;
    quantities.total_corners = 4;
    p_ZoneInfo_SetQuantities(record, &quantities);
}

/* Fills one group of element functions. The set function may be null, which leaves the type
   readable but not writable; removal is left out for every group made here. */
static void FillGroup(KXElementGroup* group, KXGroupGet get, KXGroupSet set)
{
    group->list = ListNone;
    group->remove = NULL;
    group->get = get;
    group->set = set;
    group->features = Features;
}

/* Walls are the one type with a set function, so SetWall is reached from here alone. */
static void FillWalls(KXElementGroup* group) { FillGroup(group, GetWall, SetWall); }
static void FillObjects(KXElementGroup* group) { FillGroup(group, GetObject, NULL); }
static void FillZones(KXElementGroup* group) { FillGroup(group, GetZone, NULL); }

/* True means that the host has answered the request itself, false that the library carries on with
   it. */
static bool ElementHook(KXElementHandler* handler, KXHttpRequest* request, int id)
{
    (void)handler;
    char uri[512];
    KXString text = p_HTTPRequest_GetURI(request);
    Utf8(text, uri, sizeof uri);
    /* The URI string is the host's to release, and it can go at once because the search below uses
       the UTF-8 copy. */
    p_KXString_Free(text);
    /* Takes the wall list only. A URI with element/wall?id=W-1 in it also names walls but has an
       id, so it goes back to the library, which then reads that wall through GetWall. */
    if (strstr(uri, "element/wall") == NULL || strstr(uri, "id=") != NULL)
        return false;
    p_CompleteHTTPRequest(id, 200, g_walls, (int)strlen(g_walls), "application/json", NULL);
    return true;
}

/* ---- Custom data: answered by module name. */

static atomic_int g_pendingId = 0;

/* What an answer thread needs, in a heap block of its own: CustomData returns while the thread may
   still be running, so its local variables could not be used. AnswerLater frees the block. */
struct Answer {
    int id;
    char module[32];
};

static void* AnswerLater(void* argument)
{
    struct Answer* answer = argument;
    const int id = answer->id;
    if (strcmp(answer->module, "thread") == 0) {
        /* The pause gives CustomData time to return, so the answer arrives later and from another
           thread. */
        Sleep(20);
        p_CompleteHTTPRequest(id, 200, "from a C thread", 15, "text/plain", NULL);
    } else if (strcmp(answer->module, "progress") == 0) {
        for (int step = 1; step <= 3; ++step) {
            Sleep(20);
            /* Reports 1, 2 and 3 of 4; the completion after the loop stands in for the last step. */
            p_ProgressHTTPRequest(id, step, 4, u"step");
        }
        p_CompleteHTTPRequest(id, 200, "progressed", 10, NULL, NULL);
    } else if (strcmp(answer->module, "delayed") == 0) {
        /* Sends the status first and the body in pieces through the stream. The flush pushes the
           first piece out before the pause, and closing the stream ends the answer. */
        KXOutputStream* stream = p_CompleteHTTPRequestDelayed(id, 200, "OK");
        p_OutputStream_Write(stream, "first,", 0, 6);
        p_OutputStream_Flush(stream);
        Sleep(20);
        /* Starts at offset 2 and writes 6 characters, so the two dots are skipped and the whole
           body reads first,second. */
        p_OutputStream_Write(stream, "..second", 2, 6);
        p_OutputStream_Close(stream);
    }
    free(answer);
    return NULL;
}

/* Chooses by module name how the request is answered: inside the call, from a thread, or not at
   all. Returning true takes over the id, and completing it is then the host's business; false
   hands an unknown module back to the library. */
static bool CustomData(int id, const char16_t* type, const char16_t* module, const char* body, int length)
{
    (void)type, (void)body, (void)length;
    char name[32];
    Narrow(module, name, sizeof name);
    if (strcmp(name, "now") == 0) {
        p_CompleteHTTPRequest(id, 200, "at once", 7, "text/plain", NULL);
        return true;
    }
    /* Takes the request and leaves it open, so ending it is up to the library. */
    if (strcmp(name, "never") == 0)
        return true;
    if (strcmp(name, "pending") == 0) {
        /* Stored before the line is printed: whoever reads pending and then sends delete can count
           on DeleteAddon finding the id. It is atomic because the two may run on different
           threads. */
        atomic_store(&g_pendingId, id);
        Say("pending");
        return true;
    }
    /* Unknown names leave here, before anything is allocated or a thread is started for them. */
    if (strcmp(name, "thread") != 0 && strcmp(name, "progress") != 0 && strcmp(name, "delayed") != 0)
        return false;
    struct Answer* answer = malloc(sizeof *answer);
    answer->id = id;
    snprintf(answer->module, sizeof answer->module, "%s", name);
    pthread_t thread;
    pthread_create(&thread, NULL, AnswerLater, answer);
    /* Nobody joins the thread, so it is detached and gives back its resources when it ends. */
    pthread_detach(thread);
    return true;
}

/* The library's own file store serves the add-on data. */
static bool AddonData(int id, const char16_t* type, const char16_t* module, const char* body, int length)
{
    (void)id, (void)type, (void)module, (void)body, (void)length;
    return false;
}

/* ---- A stand-alone server, answered from a C thread. */

static KXHttpServer* g_server = NULL;

static void* AnswerRoute(void* argument)
{
    /* The id travels in the pointer value itself, so there is no block to allocate or free. */
    const int id = (int)(intptr_t)argument;
    Sleep(10);
    p_CompleteHTTPRequest(id, 200, "from the C server", 17, "text/plain", NULL);
    return NULL;
}

static void Route(KXHttpRequest* request, int id)
{
    char body[64];
    /* Asks for the length first and reads the body only if it is shorter than the buffer. The
       thread is given the id alone and never touches the request, which is used only during this
       call. */
    const int length = p_HTTPRequest_GetBody(request, NULL, 0);
    if (length > 0 && length < (int)sizeof body)
        p_HTTPRequest_GetBody(request, body, (int)sizeof body);
    pthread_t thread;
    pthread_create(&thread, NULL, AnswerRoute, (void*)(intptr_t)id);
    pthread_detach(thread);
}

static void Serve(int firstPort)
{
    /* The server is created by the first serve command; later ones just print its port again. The
       route is registered before the start, so no request can arrive while there is nothing to
       answer it. */
    if (g_server == NULL) {
        g_server = p_HTTPServer_Create("Korvex C host");
        p_HTTPServer_RegisterRequestHandler(g_server, Route, u"c/(rest*)");
        p_HTTPServer_StartServer(g_server, firstPort, 100);
    }
    /* The port is asked of the server, because the number passed in is only where its search
       begins. */
    Say("serving %d", p_HTTPServer_GetPort(g_server));
}

static void PrintLanguage(const char* name)
{
    char16_t wide[64];
    KXLanguage language;
    /* Cleared first, so a field the library does not fill prints as empty text or zero instead of
       stack garbage. */
    memset(&language, 0, sizeof language);
    p_LocalizationManager_GetLang(&language, Wide(name, wide, 64));
    /* Utf8 returns the buffer it is given, and all four texts are used in one call, so each needs
       its own. */
    char code[16], full[32], display[256], osx[128];
    Say("language %s|%s|%s|%d|%s", Utf8(language.code, code, sizeof code),
        Utf8(language.full_code, full, sizeof full), Utf8(language.display_name, display, sizeof display),
        (int)language.windows_id, Utf8(language.osx_id, osx, sizeof osx));
}

static void PrintSetting(int index)
{
    KXConfig* config = p_Config_Create();
    KXString path = p_Config_GetSetting(config, index);
    char text[1024];
    Say("setting %s", path != NULL ? Utf8(path, text, sizeof text) : "(null)");
    p_KXString_Free(path);
    p_Config_Delete(config);
}

/* ---- The command loop. */

static void DeleteAddon(void)
{
    /* Runs for the delete command and again at the end of main; the second time there is nothing
       left to do. */
    if (g_addon == NULL)
        return;
    p_AddonBase_Delete(g_addon);
    g_addon = NULL;
    /* A completion for a record that went with the add-on does nothing. */
    const int pending = atomic_load(&g_pendingId);
    /* Zero means that no request is pending. The completion comes after the delete on purpose, to
       use an id whose add-on no longer exists. */
    if (pending != 0)
        p_CompleteCallback_Int(pending, 0);
    Say("deleted");
}

/* Returns false for quit alone; an unknown command is ignored and the loop goes on. The number
   beside each prefix is its length with the space, so the argument starts right there, as at 9 for
   decorate. */
static bool RunCommand(char* line)
{
    char16_t wide[1024];
    /* Cuts the line ending off in place. A line without one is unchanged, because the write then
       lands on its terminating zero. */
    line[strcspn(line, "\r\n")] = '\0';
    if (strncmp(line, "open ", 5) == 0) {
        Say("opened %d", p_AddonBase_ExecuteAddonCustomCommand(g_addon, Wide(line + 5, wide, 1024)));
    } else if (strncmp(line, "decorate ", 9) == 0) {
        KXString name = p_AddonBase_DecorateIfcExport(g_addon, Wide(line + 9, wide, 1024), u"IFC export", false);
        char text[256];
        Narrow(name, text, sizeof text);
        /* A missing name is printed as a word of its own, so it can be told from an empty one. */
        Say("decorated %s (%d)", name ? text : "(null)", p_KXString_Length(name));
        p_KXString_Free(name);
    } else if (strncmp(line, "serve ", 6) == 0) {
        Serve(atoi(line + 6));
    } else if (strncmp(line, "language ", 9) == 0) {
        PrintLanguage(line + 9);
    } else if (strncmp(line, "setting ", 8) == 0) {
        PrintSetting(atoi(line + 8));
    } else if (strcmp(line, "delete") == 0) {
        DeleteAddon();
    } else if (strcmp(line, "quit") == 0) {
        return false;
    }
    return true;
}

/* Looks up every name even after one is missing, so the error output lists all of them in one run.
   The result is the number missing, and main goes on only with zero. */
static int Bind(void* library)
{
    int missing = 0;
/* The same name list declares the pointers and fills them, so an export added to it is both
   declared and bound without further changes here. */
#define X(name)                                                                                                    \
    p_##name = (__typeof__(p_##name))dlsym(library, #name);                                                       \
    if (p_##name == NULL) {                                                                                        \
        fprintf(stderr, "not exported: %s\n", #name);                                                              \
        ++missing;                                                                                                 \
    }
    KX_FLAT_EXPORT_NAMES(X)
#undef X
    return missing;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s <library> <first port> <wait divisor>\n", argv[0]);
        return 2;
    }
    /* Resolving everything at load makes a missing dependency fail here and not in the middle of a
       test. The local scope keeps the library's symbols out of the host's, so they are reached
       only through looked-up pointers. */
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    /* Bind is skipped when the load failed. The message then comes from the loader; otherwise Bind
       has already listed the missing names. */
    if (library == NULL || Bind(library) != 0) {
        fprintf(stderr, "cannot bind %s: %s\n", argv[1], library ? "missing exports" : dlerror());
        return 2;
    }
    /* The test's waits: the add-on core's budget table, scaled as tests do. */
    void (*scaleWaits)(int) = (void (*)(int))dlsym(library, "_ZN10AddonWaits13ScaleForTestsEi");
    /* Optional, unlike the names in Bind: a library without this symbol runs with its waits
       unscaled. */
    if (scaleWaits != NULL)
        scaleWaits(atoi(argv[3]));

    /* Comes before the other library calls, because a block must be released by the allocator it
       came from. Switching after the first object exists would mix the two. */
    p_SetAllocator(Allocate, Release);
    p_RegisterExceptionHandler(OnException);
    const KXVersion version = {2, 1, 7, "2026-12-13"};
    g_addon = p_AddonBase_Create(false, false, 0, &version, OnProcessCompleted, GetCredentials, ProcessFiles,
        CustomMessage, AddonFinished, CreateProgressWindow, ShowApproval, ShowAlert, ShowWarning, Idle,
        ExecuteUndoable);
    /* The handler tables are registered between creating the add-on and starting it, so they are
       in place when the server begins to take requests. */
    p_AddonBase_RegisterStatusHandler(g_addon, GetSelection, SetSelection, GetPens, GetAddonInfo, GetLocalizationInfo,
        ReloadLocalizations);
    p_AddonBase_RegisterAttributeHandler(g_addon, NULL, NULL, GetAttributes, SupportedTypes, NULL, NULL);
    /* Null marks an element type this host does not have; walls, objects and zones are filled in.
       The hook at the end sees requests before those groups are asked. */
    p_AddonBase_RegisterElementHandler(g_addon, NULL, NULL, FillWalls, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, FillObjects, NULL, FillZones, ElementHook);
    p_AddonBase_RegisterCustomDataHandler(g_addon, CustomData, AddonData);
    p_AddonBase_InitAddon(g_addon, (void*)0x5eed, "archicad", "", "http://127.0.0.1:9/", false);
    p_AddonBase_InitServer(g_addon, atoi(argv[2]), 200);
    /* Printed once the server call has returned, so a reader can start sending commands and
       requests from this line on. */
    Say("ready");

    char line[1200];
    bool running = true;
    while (running) {
        /* The library's main-thread work runs only in this call, so it waits while a command is
           being carried out. */
        p_KXMessageLoop_Pump(10);
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        /* The zero timeout makes the check return at once, so waiting for input never holds up the
           pump. */
        if (poll(&input, 1, 0) <= 0)
            continue;
        /* The end of the input stops the host as quit does, so it does not live on when the
           process driving it is gone. */
        if (fgets(line, sizeof line, stdin) == NULL)
            break;
        running = RunCommand(line);
    }
    DeleteAddon();
    /* The stand-alone server is separate from the add-on: a delete command leaves it running, and
       it ends here. */
    p_HTTPServer_Delete(g_server);
    Say("bye");
    return 0;
}
