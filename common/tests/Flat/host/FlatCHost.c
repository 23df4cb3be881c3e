/* A plain-function host of the flat interface, in C: it loads libKorvex_Common.so
 * with dlopen, binds every export by name, creates an add-on object with every
 * host function and the four handler tables, starts it and pumps the library's
 * main-thread messages, taking commands from standard input meanwhile.
 *
 * Usage: FlatCHost <library> <first port> <wait divisor>
 * Commands (one a line): open <tool path>, decorate <IFC path>, delete, quit.
 * It prints "ready", then one line per event: "opened <code>", "decorated <name>",
 * "progress <command> <caption>|<phase>|<phases>|<minimum>|<maximum>|<value>",
 * "exception <message>", "deleted", "bye". Exit code 0 when everything went as
 * expected, 2 when an export could not be bound. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "Flat/KorvexFlat.h"

#define X(name) static __typeof__(&name) p_##name;
KX_FLAT_EXPORT_NAMES(X)
#undef X

static pthread_mutex_t g_output = PTHREAD_MUTEX_INITIALIZER;
static KXAddon* g_addon = NULL;
static atomic_long g_allocated = 0;

/* The walls of the host's project, in its own memory. */
static const char* const g_walls = "{\"walls\": [{\"id\": \"W-1\", \"length\": 5.5}, {\"id\": \"W-2\", \"length\": 3.0}]}";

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
    struct timespec pause = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

/* UTF-16 of ASCII text, in a buffer of the caller. */
static const char16_t* Wide(const char* text, char16_t* buffer, size_t capacity)
{
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i)
        buffer[i] = (char16_t)(unsigned char)text[i];
    buffer[i] = 0;
    return buffer;
}

/* ASCII of UTF-16 text ('?' for anything else). */
static void Narrow(const char16_t* text, char* buffer, size_t capacity)
{
    size_t i = 0;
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
    if (block != NULL)
        atomic_fetch_sub(&g_allocated, 1);
    free(block);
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
    Narrow(record->caption, caption, sizeof caption);
    Narrow(record->phaseName, phase, sizeof phase);
    Say("progress %d %s|%s|%d|%g|%g|%g", command, caption, phase, record->phaseCount, record->minimum,
        record->maximum, record->value);
    return 0;
}

static KXProgressFunction CreateProgressWindow(void* mainWindow) { (void)mainWindow; return Progress; }
static int ShowApproval(const char16_t* text, const char16_t* title) { (void)text, (void)title; return 2; }
static bool ShowAlert(const char16_t* text, const char16_t* title) { (void)text, (void)title; return true; }
static bool ShowWarning(const char16_t* text) { (void)text; return true; }
static bool Idle(void) { return false; }
static bool ExecuteUndoable(KXUndoableOperation* operation) { (void)operation; return false; }

/* ---- Status table. */

static void ReplaceJson(KXString* json, const char* text)
{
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

/* ---- Element table: walls, answered by the request hook from C memory. */

static int WallFeatures(int type) { (void)type; return 3; }

/* The library's own listing (the IFC decoration's) gets no walls: filling a
 * string list takes exports this host does not use. */
static void ListNoWalls(KXStringList* ids) { (void)ids; }

static void FillWalls(KXElementGroup* group)
{
    group->list = ListNoWalls;
    group->remove = NULL;
    group->get = NULL;
    group->set = NULL;
    group->features = WallFeatures;
}

static bool ElementHook(KXElementHandler* handler, KXHttpRequest* request, int id)
{
    (void)handler, (void)request;
    p_CompleteHTTPRequest(id, 200, g_walls, (int)strlen(g_walls), "application/json", NULL);
    return true;
}

/* ---- Custom data: answered by module name. */

static atomic_int g_pendingId = 0;

struct Answer {
    int id;
    char module[32];
};

static void* AnswerLater(void* argument)
{
    struct Answer* answer = argument;
    const int id = answer->id;
    if (strcmp(answer->module, "thread") == 0) {
        Sleep(20);
        p_CompleteHTTPRequest(id, 200, "from a C thread", 15, "text/plain", NULL);
    } else if (strcmp(answer->module, "progress") == 0) {
        for (int step = 1; step <= 3; ++step) {
            Sleep(20);
            p_ProgressHTTPRequest(id, step, 4, u"step");
        }
        p_CompleteHTTPRequest(id, 200, "progressed", 10, NULL, NULL);
    } else if (strcmp(answer->module, "delayed") == 0) {
        KXOutputStream* stream = p_CompleteHTTPRequestDelayed(id, 200, "OK");
        p_OutputStream_Write(stream, "first,", 0, 6);
        p_OutputStream_Flush(stream);
        Sleep(20);
        p_OutputStream_Write(stream, "..second", 2, 6);
        p_OutputStream_Close(stream);
    }
    free(answer);
    return NULL;
}

static bool CustomData(int id, const char16_t* type, const char16_t* module, const char* body, int length)
{
    (void)type, (void)body, (void)length;
    char name[32];
    Narrow(module, name, sizeof name);
    if (strcmp(name, "now") == 0) {
        p_CompleteHTTPRequest(id, 200, "at once", 7, "text/plain", NULL);
        return true;
    }
    if (strcmp(name, "never") == 0)
        return true;
    if (strcmp(name, "pending") == 0) {
        atomic_store(&g_pendingId, id);
        Say("pending");
        return true;
    }
    if (strcmp(name, "thread") != 0 && strcmp(name, "progress") != 0 && strcmp(name, "delayed") != 0)
        return false;
    struct Answer* answer = malloc(sizeof *answer);
    answer->id = id;
    snprintf(answer->module, sizeof answer->module, "%s", name);
    pthread_t thread;
    pthread_create(&thread, NULL, AnswerLater, answer);
    pthread_detach(thread);
    return true;
}

/* The library's own file store serves the add-on data. */
static bool AddonData(int id, const char16_t* type, const char16_t* module, const char* body, int length)
{
    (void)id, (void)type, (void)module, (void)body, (void)length;
    return false;
}

/* ---- The command loop. */

static void DeleteAddon(void)
{
    if (g_addon == NULL)
        return;
    p_AddonBase_Delete(g_addon);
    g_addon = NULL;
    /* A completion for a record that went with the add-on does nothing. */
    const int pending = atomic_load(&g_pendingId);
    if (pending != 0)
        p_CompleteCallback_Int(pending, 0);
    Say("deleted");
}

static bool RunCommand(char* line)
{
    char16_t wide[1024];
    line[strcspn(line, "\r\n")] = '\0';
    if (strncmp(line, "open ", 5) == 0) {
        Say("opened %d", p_AddonBase_ExecuteAddonCustomCommand(g_addon, Wide(line + 5, wide, 1024)));
    } else if (strncmp(line, "decorate ", 9) == 0) {
        KXString name = p_AddonBase_DecorateIfcExport(g_addon, Wide(line + 9, wide, 1024), u"IFC export", false);
        char text[256];
        Narrow(name, text, sizeof text);
        Say("decorated %s (%d)", name ? text : "(null)", p_KXString_Length(name));
        p_KXString_Free(name);
    } else if (strcmp(line, "delete") == 0) {
        DeleteAddon();
    } else if (strcmp(line, "quit") == 0) {
        return false;
    }
    return true;
}

static int Bind(void* library)
{
    int missing = 0;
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
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL || Bind(library) != 0) {
        fprintf(stderr, "cannot bind %s: %s\n", argv[1], library ? "missing exports" : dlerror());
        return 2;
    }
    /* The test's waits: the add-on core's budget table, scaled as tests do. */
    void (*scaleWaits)(int) = (void (*)(int))dlsym(library, "_ZN10AddonWaits13ScaleForTestsEi");
    if (scaleWaits != NULL)
        scaleWaits(atoi(argv[3]));

    p_SetAllocator(Allocate, Release);
    p_RegisterExceptionHandler(OnException);
    const KXVersion version = {2, 1, 7, "2026-12-13"};
    g_addon = p_AddonBase_Create(false, false, 0, &version, OnProcessCompleted, GetCredentials, ProcessFiles,
        CustomMessage, AddonFinished, CreateProgressWindow, ShowApproval, ShowAlert, ShowWarning, Idle,
        ExecuteUndoable);
    p_AddonBase_RegisterStatusHandler(g_addon, GetSelection, SetSelection, GetPens, GetAddonInfo, GetLocalizationInfo,
        ReloadLocalizations);
    p_AddonBase_RegisterAttributeHandler(g_addon, NULL, NULL, GetAttributes, SupportedTypes, NULL, NULL);
    p_AddonBase_RegisterElementHandler(g_addon, NULL, NULL, FillWalls, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL, ElementHook);
    p_AddonBase_RegisterCustomDataHandler(g_addon, CustomData, AddonData);
    p_AddonBase_InitAddon(g_addon, (void*)0x5eed, "archicad", "", "http://127.0.0.1:9/", false);
    p_AddonBase_InitServer(g_addon, atoi(argv[2]), 200);
    Say("ready");

    char line[1200];
    bool running = true;
    while (running) {
        p_KXMessageLoop_Pump(10);
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0)
            continue;
        if (fgets(line, sizeof line, stdin) == NULL)
            break;
        running = RunCommand(line);
    }
    DeleteAddon();
    Say("bye");
    return 0;
}
