/* The flat interface of libKorvex_Common.so, for a host that binds the library by
 * function name (C or any language with a C foreign-function interface) and
 * hands it function pointers instead of subclassing its classes.
 *
 * Valid C (C11) and C++; the library's definitions include it, so a prototype
 * here cannot drift from the code.
 *
 * Border rules:
 *  - No exception ever leaves an export. A failure is reported once to the
 *    handler of RegisterExceptionHandler, logged once, and the export returns
 *    its failure value: null, false, 12 for the two command exports, -1 for
 *    other integers; a void export just returns.
 *  - Text in is zero-terminated UTF-16 (char16_t) or UTF-8 (char); a null text
 *    counts as empty. Text out is a KXString (length-prefixed, zero-terminated
 *    UTF-16) that the caller frees with KXString_Free.
 *  - JSON in/out: the library fills a KXString variable, passes its address and
 *    afterwards parses and frees whatever KXString the variable then holds. A
 *    host that replaces the text frees the old one and stores a new one.
 *  - Handles made by a _Create export are freed by the matching delete export;
 *    every other pointer the library hands over is borrowed for the call.
 *  - Asynchronous answers: a host function that receives a completion id
 *    returns at once and later calls exactly one completion export with it.
 *    Waits on the library's main thread pump its message loop (or call the
 *    host's idle function); a plain-function host pumps with KXMessageLoop_Pump.
 */
#ifndef KORVEX_FLAT_H
#define KORVEX_FLAT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include "Formats/KXVersion.h"
#define KX_FLAT_EXPORT extern "C" __attribute__((visibility("default")))
#define KX_FLAT_STATIC_ASSERT static_assert
#else
#include <stdbool.h>
#include <uchar.h>
#define KX_FLAT_EXPORT extern
#define KX_FLAT_STATIC_ASSERT _Static_assert
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles. */
typedef struct KXAddon KXAddon;
typedef struct KXHttpRequest KXHttpRequest;
typedef struct KXOutputStream KXOutputStream;
typedef struct KXStringList KXStringList;
typedef struct KXElementRecord KXElementRecord;
typedef struct KXElementHandler KXElementHandler;
typedef struct KXUserData KXUserData;
typedef struct KXProgressListener KXProgressListener;
typedef struct KXUndoableOperation KXUndoableOperation;

/* Length-prefixed, zero-terminated UTF-16 text (the library's OLE string). */
typedef char16_t* KXString;

#ifndef __cplusplus
/* The library's version record. */
typedef struct KXVersion {
    int32_t major;
    int32_t minor;
    int32_t build;
    char assemblyDate[16]; /* zero-terminated; empty means no date */
} KXVersion;
#endif
KX_FLAT_STATIC_ASSERT(sizeof(KXVersion) == 28, "KXVersion size");
KX_FLAT_STATIC_ASSERT(offsetof(KXVersion, major) == 0, "KXVersion.major");
KX_FLAT_STATIC_ASSERT(offsetof(KXVersion, minor) == 4, "KXVersion.minor");
KX_FLAT_STATIC_ASSERT(offsetof(KXVersion, build) == 8, "KXVersion.build");
KX_FLAT_STATIC_ASSERT(offsetof(KXVersion, assemblyDate) == 12, "KXVersion.assemblyDate");

/* What the host's progress function receives; the texts live during the call. */
#pragma pack(push, 1)
typedef struct KXProgressRecord {
    const char16_t* caption;
    const char16_t* phaseName;
    int32_t phaseCount;
    double minimum;
    double maximum;
    double value;
} KXProgressRecord;
#pragma pack(pop)
KX_FLAT_STATIC_ASSERT(sizeof(KXProgressRecord) == 44, "KXProgressRecord size");
KX_FLAT_STATIC_ASSERT(offsetof(KXProgressRecord, caption) == 0, "KXProgressRecord.caption");
KX_FLAT_STATIC_ASSERT(offsetof(KXProgressRecord, phaseName) == 8, "KXProgressRecord.phaseName");
KX_FLAT_STATIC_ASSERT(offsetof(KXProgressRecord, phaseCount) == 16, "KXProgressRecord.phaseCount");
KX_FLAT_STATIC_ASSERT(offsetof(KXProgressRecord, minimum) == 20, "KXProgressRecord.minimum");
KX_FLAT_STATIC_ASSERT(offsetof(KXProgressRecord, maximum) == 28, "KXProgressRecord.maximum");
KX_FLAT_STATIC_ASSERT(offsetof(KXProgressRecord, value) == 36, "KXProgressRecord.value");
KX_FLAT_STATIC_ASSERT(sizeof(bool) == 1, "bool is one byte");

/* Progress commands the progress function receives. */
enum { KXProgressShow = 10, KXProgressNewPhase = 11, KXProgressValue = 12, KXProgressHide = 13 };

/* Result codes of completions the library makes itself. */
enum {
    KXCompletionCancelled = -3, /* the add-on object was deleted, or a hook declined */
    KXCompletionNotCompleted = -9, /* the wait ended without completion */
    KXCompletionTimedOut = 410 /* an HTTP request the host did not answer in time */
};

/* Allocator hook. */
typedef void* (*KXAllocateFunction)(size_t size);
typedef void (*KXFreeFunction)(void* block);

/* Host functions. */
typedef void (*KXExceptionHandler)(const char* message, int code, const char16_t* report);
typedef bool (*KXIdleFunction)(void);
typedef int (*KXProgressFunction)(const KXProgressRecord* record, int command);

typedef void (*KXOnProcessCompleted)(KXAddon* addon);
typedef void (*KXGetCredentialsForRealm)(const char16_t* resource, bool proxy, const char16_t* realm,
    int lastError, int completionId);
typedef void (*KXProcessFilesOfDirectory)(const char16_t* directory, int completionId,
    KXProgressListener* listener);
typedef int (*KXHandleCustomUserMessage)(int kind, int value, void* data);
typedef bool (*KXAddonFinished)(KXAddon* addon);
typedef KXProgressFunction (*KXCreateProgressWindow)(void* mainWindow);
typedef int (*KXShowApproval)(const char16_t* text, const char16_t* title);
typedef bool (*KXShowAlert)(const char16_t* text, const char16_t* title);
typedef bool (*KXShowWarning)(const char16_t* text);
typedef bool (*KXExecuteUndoableOperation)(KXUndoableOperation* operation);

/* Status table. */
typedef bool (*KXStatusGetSelection)(KXString* json, bool flag);
typedef void (*KXStatusSetSelection)(KXString* json);
typedef bool (*KXStatusGetJson)(KXString* json);
typedef void (*KXStatusReloadLocalizations)(void);

/* Attribute table. */
typedef int (*KXAttributeGet)(int type, const char* id, int flags, KXString* json);
typedef int (*KXAttributeSet)(int type, const char* id, const char16_t* json);
typedef int (*KXAttributeGetAll)(int type, int flags, KXString* json);
typedef int (*KXAttributeSupportedTypes)(void);
typedef int (*KXAttributeUserData)(int type, const char* id, KXUserData* userData);

/* Element table and the per-type group its fillers fill. */
typedef void (*KXElementsList)(int type, KXStringList* ids);
typedef void (*KXElementsDelete)(int type, KXStringList* ids);
typedef void (*KXGroupList)(KXStringList* ids);
typedef void (*KXGroupDelete)(KXStringList* ids);
typedef void (*KXGroupGet)(int flags, KXElementRecord* record);
typedef const char16_t* (*KXGroupSet)(int flags, KXElementRecord* record);
typedef int (*KXGroupFeatures)(int type);
typedef struct KXElementGroup {
    KXGroupList list;
    KXGroupDelete remove;
    KXGroupGet get;
    KXGroupSet set;
    KXGroupFeatures features;
} KXElementGroup;
typedef void (*KXGroupFiller)(KXElementGroup* group);
typedef bool (*KXElementRequestHook)(KXElementHandler* handler, KXHttpRequest* request, int completionId);

/* Custom-data table. */
typedef bool (*KXCustomData)(int completionId, const char16_t* type, const char16_t* module, const char* body,
    int length);

/* Project settings. */
typedef void (*KXSettingsLoad)(int completionId);
typedef void (*KXSettingsSave)(const char16_t* json, int completionId);
typedef bool (*KXSettingsOffset)(double* xyz);

/* Texts. */
KX_FLAT_EXPORT KXString KXString_Alloc(const char16_t* text, int length);
KX_FLAT_EXPORT void KXString_Free(KXString text);
KX_FLAT_EXPORT int KXString_Length(const char16_t* text);

/* Allocator hook, bindable by these names from C. A late SetAllocator is refused
 * with a log line. In C++ the library's own SetAllocator (which throws) keeps the
 * name; the flat forms are reached there as KXFlat_SetAllocator and
 * KXFlat_SetProcessTerminating. */
#ifdef __cplusplus
void KXFlat_SetAllocator(KXAllocateFunction allocate, KXFreeFunction release) __asm__("SetAllocator")
    __attribute__((visibility("default")));
void KXFlat_SetProcessTerminating(void) __asm__("SetProcessTerminating") __attribute__((visibility("default")));
#else
KX_FLAT_EXPORT void SetAllocator(KXAllocateFunction allocate, KXFreeFunction release);
KX_FLAT_EXPORT void SetProcessTerminating(void);
#endif

/* The main thread's messages, for a host without a message loop of its own.
 * Pump: handles pending messages, waiting up to `milliseconds` for the first;
 * answers how many it handled, -9 when a quit was asked (it is then taken),
 * -1 off the main thread. Quit: waits on the main thread end with -9; the quit
 * stays asked for the host's own loop. */
KX_FLAT_EXPORT int KXMessageLoop_Pump(int milliseconds);
KX_FLAT_EXPORT void KXMessageLoop_Quit(void);

/* Exceptions and completions. */
KX_FLAT_EXPORT void RegisterExceptionHandler(KXExceptionHandler handler);
KX_FLAT_EXPORT void ThrowException(const char16_t* message, int code);
KX_FLAT_EXPORT void ExceptionTest(void);
KX_FLAT_EXPORT void CompleteCallback_Int(int id, int code);
KX_FLAT_EXPORT void CompleteCallback_String(int id, int code, const char16_t* text);
KX_FLAT_EXPORT void CompleteCallback_Strings(int id, int code, const char16_t* text1, const char16_t* text2);
KX_FLAT_EXPORT void CompleteHTTPRequest(int id, int status, const char* body, int length, const char* contentType,
    const char* reason);
KX_FLAT_EXPORT KXOutputStream* CompleteHTTPRequestDelayed(int id, int status, const char* reason);
KX_FLAT_EXPORT void ProgressHTTPRequest(int id, int numerator, int denominator, const char16_t* message);
KX_FLAT_EXPORT void OutputStream_Write(KXOutputStream* stream, const char* data, int offset, int length);
KX_FLAT_EXPORT void OutputStream_Flush(KXOutputStream* stream);
KX_FLAT_EXPORT void OutputStream_Close(KXOutputStream* stream);

/* The add-on object. */
KX_FLAT_EXPORT KXAddon* AddonBase_Create(bool marshalRequests, bool marshalProcessing, int itemsCheckInterval,
    const KXVersion* version, KXOnProcessCompleted onProcessCompleted, KXGetCredentialsForRealm getCredentials,
    KXProcessFilesOfDirectory processFiles, KXHandleCustomUserMessage customMessage, KXAddonFinished addonFinished,
    KXCreateProgressWindow createProgressWindow, KXShowApproval showApproval, KXShowAlert showAlert,
    KXShowWarning showWarning, KXIdleFunction idle, KXExecuteUndoableOperation executeUndoable);
KX_FLAT_EXPORT void AddonBase_Delete(KXAddon* addon);
KX_FLAT_EXPORT void AddonBase_RegisterStatusHandler(KXAddon* addon, KXStatusGetSelection getSelection,
    KXStatusSetSelection setSelection, KXStatusGetJson getPens, KXStatusGetJson getAddonInfo,
    KXStatusGetJson getLocalizationInfo, KXStatusReloadLocalizations reloadLocalizations);
KX_FLAT_EXPORT void AddonBase_RegisterAttributeHandler(KXAddon* addon, KXAttributeGet getAttribute,
    KXAttributeSet setAttribute, KXAttributeGetAll getAttributes, KXAttributeSupportedTypes supportedTypes,
    KXAttributeUserData getUserData, KXAttributeUserData setUserData);
KX_FLAT_EXPORT void AddonBase_RegisterElementHandler(KXAddon* addon, KXElementsList listElements,
    KXElementsDelete deleteElements, KXGroupFiller wall, KXGroupFiller slab, KXGroupFiller roof, KXGroupFiller shell,
    KXGroupFiller door, KXGroupFiller window, KXGroupFiller skylight, KXGroupFiller lamp, KXGroupFiller beam,
    KXGroupFiller column, KXGroupFiller object, KXGroupFiller opening, KXGroupFiller zone,
    KXElementRequestHook requestHook);
KX_FLAT_EXPORT void AddonBase_RegisterCustomDataHandler(KXAddon* addon, KXCustomData projectData,
    KXCustomData addonData);
KX_FLAT_EXPORT void AddonBase_InitAddon(KXAddon* addon, void* mainWindow, const char* software, const char* module,
    const char* bridgeText, bool flag);
KX_FLAT_EXPORT void AddonBase_InitServer(KXAddon* addon, int firstPort, int portCount);
KX_FLAT_EXPORT int AddonBase_ExecuteAddonCommand(KXAddon* addon, int command);
KX_FLAT_EXPORT int AddonBase_ExecuteAddonCustomCommand(KXAddon* addon, const char16_t* toolPath);
KX_FLAT_EXPORT KXString AddonBase_ExecutePlugin(KXAddon* addon, const char16_t* name, const char16_t* json);
KX_FLAT_EXPORT KXString AddonBase_DecorateIfcExport(KXAddon* addon, const char16_t* ifcPath, const char16_t* title,
    bool deleteSource);
KX_FLAT_EXPORT KXString AddonBase_GetUID(KXAddon* addon);
KX_FLAT_EXPORT bool AddonBase_PreprocessDirectory(KXAddon* addon, const char16_t* directory);
KX_FLAT_EXPORT void AddonBase_ProjectOpened(KXAddon* addon);
KX_FLAT_EXPORT void AddonBase_ProjectClosed(KXAddon* addon);
KX_FLAT_EXPORT void AddonBase_ProjectSettingsChanged(KXAddon* addon);
KX_FLAT_EXPORT void AddonBase_SelectionChanged(KXAddon* addon);
KX_FLAT_EXPORT void AddonBase_ShowAlert(KXAddon* addon, const char16_t* title, const char16_t* text);
KX_FLAT_EXPORT bool AddonBase_ShowApproval(KXAddon* addon, const char16_t* title, const char16_t* text);
KX_FLAT_EXPORT void AddonBase_ShowWarning(KXAddon* addon, const char16_t* text);
KX_FLAT_EXPORT void AddonBase_ShowCefWindow(KXAddon* addon);
KX_FLAT_EXPORT void AddonBase_CloseCefWindow(KXAddon* addon);
KX_FLAT_EXPORT void AddonBase_TestNetworkConnectivity(KXAddon* addon, const char* url);

/* Handlers. */
KX_FLAT_EXPORT void InitProjectSettings(KXSettingsLoad load, KXSettingsSave save, KXSettingsOffset offset);
KX_FLAT_EXPORT void ElementHandler_DefaultRequestHandle(KXElementHandler* handler, KXHttpRequest* request);

#ifdef __cplusplus
}
#endif

/* Every name above that the library exports, for hosts that bind with dlsym. */
#define KX_FLAT_EXPORT_NAMES(X) \
    X(KXString_Alloc) X(KXString_Free) X(KXString_Length) X(SetAllocator) X(SetProcessTerminating) \
    X(KXMessageLoop_Pump) X(KXMessageLoop_Quit) X(RegisterExceptionHandler) X(ThrowException) X(ExceptionTest) \
    X(CompleteCallback_Int) X(CompleteCallback_String) X(CompleteCallback_Strings) X(CompleteHTTPRequest) \
    X(CompleteHTTPRequestDelayed) X(ProgressHTTPRequest) X(OutputStream_Write) X(OutputStream_Flush) \
    X(OutputStream_Close) X(AddonBase_Create) X(AddonBase_Delete) X(AddonBase_RegisterStatusHandler) \
    X(AddonBase_RegisterAttributeHandler) X(AddonBase_RegisterElementHandler) \
    X(AddonBase_RegisterCustomDataHandler) X(AddonBase_InitAddon) X(AddonBase_InitServer) \
    X(AddonBase_ExecuteAddonCommand) X(AddonBase_ExecuteAddonCustomCommand) X(AddonBase_ExecutePlugin) \
    X(AddonBase_DecorateIfcExport) X(AddonBase_GetUID) X(AddonBase_PreprocessDirectory) \
    X(AddonBase_ProjectOpened) X(AddonBase_ProjectClosed) X(AddonBase_ProjectSettingsChanged) \
    X(AddonBase_SelectionChanged) X(AddonBase_ShowAlert) X(AddonBase_ShowApproval) X(AddonBase_ShowWarning) \
    X(AddonBase_ShowCefWindow) X(AddonBase_CloseCefWindow) X(AddonBase_TestNetworkConnectivity) \
    X(InitProjectSettings) X(ElementHandler_DefaultRequestHandle)

#endif
