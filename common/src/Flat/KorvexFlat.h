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
 *    counts, lengths and other integers, 0 for values read; a record to fill
 *    is left untouched and a void export just returns. A null handle or an
 *    index outside a list is logged and answers the same failure value.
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

#include "Flat/KorvexFlatRecords.h"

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
typedef struct KXXmlProperties KXXmlProperties;
typedef struct KXXmlPropertySets KXXmlPropertySets;
typedef struct KXXmlElement KXXmlElement;
typedef struct KXIfcData KXIfcData;
typedef struct KXIfcPropertySet KXIfcPropertySet;
typedef struct KXIfcProperty KXIfcProperty;
typedef struct KXIfcValue KXIfcValue;
typedef struct KXIfcValueType KXIfcValueType;
typedef struct KXCatalogueReader KXCatalogueReader;
typedef struct KXHttpServer KXHttpServer;
typedef struct KXRequestHandler KXRequestHandler;
typedef struct KXConfig KXConfig;
typedef struct KXPath3D KXPath3D;
typedef struct KXPoly3D KXPoly3D;
typedef struct KXShape3D KXShape3D;
typedef struct KXGeometry KXGeometry;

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
/* A callback route of a stand-alone server: answered with a completion export. */
typedef void (*KXRouteFunction)(KXHttpRequest* request, int completionId);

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

/* User data. Block and property names are UTF-8. Views (KXXmlProperties,
 * KXXmlPropertySets, the KXIfc views) are new on each call and freed by their
 * family's delete; they point into their document and die with it. Elements
 * (KXXmlElement) are borrowed from the document. */
KX_FLAT_EXPORT KXUserData* KorvexUserData_Create(void);
KX_FLAT_EXPORT void KorvexUserData_Delete(KXUserData* data);
KX_FLAT_EXPORT int KorvexUserData_ReadFromMemory(KXUserData* data, const char* xml);
KX_FLAT_EXPORT const char* KorvexUserData_GetLastParseErrorMsg(KXUserData* data);
KX_FLAT_EXPORT int KorvexUserData_Serialize(KXUserData* data, char* buffer, int capacity);
KX_FLAT_EXPORT KXString KorvexUserData_ToJson(KXUserData* data);
KX_FLAT_EXPORT void KorvexUserData_FromJson(KXUserData* data, const char16_t* json);
KX_FLAT_EXPORT bool KorvexUserData_IsDefault(KXUserData* data);
KX_FLAT_EXPORT void KorvexUserData_MakeDefault(KXUserData* data);
KX_FLAT_EXPORT bool KorvexUserData_HasData(KXUserData* data, const char* name);
KX_FLAT_EXPORT KXString KorvexUserData_GetData(KXUserData* data, const char* name);
KX_FLAT_EXPORT void KorvexUserData_SetData(KXUserData* data, const char* name, const char16_t* xml);
KX_FLAT_EXPORT void KorvexUserData_ClearData(KXUserData* data, const char* name);
KX_FLAT_EXPORT bool KorvexUserData_HasElementSynchronization(KXUserData* data);
KX_FLAT_EXPORT void KorvexUserData_GetElementSynchronization(KXUserData* data, KXElementSynchronisation* out,
    const char* elementId);
KX_FLAT_EXPORT KXXmlProperties* KorvexUserData_GetProperties(KXUserData* data);
KX_FLAT_EXPORT KXXmlPropertySets* KorvexUserData_GetPropertySets(KXUserData* data);
KX_FLAT_EXPORT KXIfcData* KorvexUserData_GetIfcProperties(KXUserData* data);

KX_FLAT_EXPORT void KorvexXMLProperties_Delete(KXXmlProperties* view);
KX_FLAT_EXPORT void KorvexXMLProperties_Clear(KXXmlProperties* view);
KX_FLAT_EXPORT bool KorvexXMLProperties_IsEmpty(KXXmlProperties* view);
KX_FLAT_EXPORT bool KorvexXMLProperties_HasUniquePropertyValue(KXXmlProperties* view, const char* name);
KX_FLAT_EXPORT KXString KorvexXMLProperties_GetUniquePropertyValue(KXXmlProperties* view, const char* name);
KX_FLAT_EXPORT KXString KorvexXMLProperties_GetUniquePropertyValueOrDefault(KXXmlProperties* view,
    const char* name, const char16_t* defaultValue);
KX_FLAT_EXPORT bool KorvexXMLProperties_SetUniquePropertyValue(KXXmlProperties* view, const char* name,
    const char16_t* value);
KX_FLAT_EXPORT bool KorvexXMLProperties_SetUniquePropertyCDataValue(KXXmlProperties* view, const char* name,
    const char* bytes, int length);
KX_FLAT_EXPORT bool KorvexXMLProperties_ClearUniqueProperty(KXXmlProperties* view, const char* name);
KX_FLAT_EXPORT KXXmlElement* KorvexXMLProperties_GetFirstUniqueProperty(KXXmlProperties* view);

KX_FLAT_EXPORT void KorvexXMLPropertySets_Delete(KXXmlPropertySets* view);
KX_FLAT_EXPORT KXXmlElement* KorvexXMLPropertySets_GetFirstSet(KXXmlPropertySets* view);
KX_FLAT_EXPORT KXXmlElement* KorvexXMLPropertySets_NextSet(KXXmlElement* set);
KX_FLAT_EXPORT KXXmlElement* KorvexXMLPropertySets_GetSet(KXXmlPropertySets* view, const char16_t* name);

KX_FLAT_EXPORT KXString TiXmlElement_Name(KXXmlElement* element);
KX_FLAT_EXPORT KXString TiXmlElement_Attribute(KXXmlElement* element, const char16_t* name);
KX_FLAT_EXPORT KXString TiXmlElement_TextValue(KXXmlElement* element);
KX_FLAT_EXPORT KXXmlElement* TiXmlElement_FirstChildElement(KXXmlElement* element);
KX_FLAT_EXPORT KXXmlElement* TiXmlElement_NextSibling(KXXmlElement* element);

/* The IFC property model. Enumerations cross as int: property types 0 single,
 * 1 list, 2 bounded, 3 enumerated, 4 table, 5 reference; primitive types
 * 0 integer, 1 real, 2 boolean, 3 logical, 4 string, 5 complex. */
KX_FLAT_EXPORT KXIfcData* IFCUserData_Create(void);
KX_FLAT_EXPORT void IFCUserData_Delete(KXIfcData* data);
KX_FLAT_EXPORT int IFCUserData_GetPropertySetsCount(KXIfcData* data);
KX_FLAT_EXPORT KXIfcPropertySet* IFCUserData_GetPropertySet(KXIfcData* data, int index);
KX_FLAT_EXPORT KXIfcPropertySet* IFCUserData_GetPropertySetByName(KXIfcData* data, const char16_t* name);
KX_FLAT_EXPORT bool IFCUserData_HasProperty(KXIfcData* data, const char16_t* setName, const char16_t* name);
KX_FLAT_EXPORT KXString IFCUserData_ToJSON(KXIfcData* data);

KX_FLAT_EXPORT void IFCUserDataPropertySet_Delete(KXIfcPropertySet* set);
KX_FLAT_EXPORT KXString IFCUserDataPropertySet_GetName(KXIfcPropertySet* set);
KX_FLAT_EXPORT KXString IFCUserDataPropertySet_GetDisplayName(KXIfcPropertySet* set);
KX_FLAT_EXPORT int IFCUserDataPropertySet_GetPropertiesCount(KXIfcPropertySet* set);
KX_FLAT_EXPORT KXIfcProperty* IFCUserDataPropertySet_GetProperty(KXIfcPropertySet* set, int index);
KX_FLAT_EXPORT KXIfcProperty* IFCUserDataPropertySet_GetPropertyByName(KXIfcPropertySet* set, const char16_t* name);
KX_FLAT_EXPORT bool IFCUserDataPropertySet_HasProperty(KXIfcPropertySet* set, const char16_t* name);
KX_FLAT_EXPORT bool IFCUserDataPropertySet_IsApplicableOnEntity(KXIfcPropertySet* set, const char16_t* entity);
KX_FLAT_EXPORT KXString IFCUserDataPropertySet_ToJSON(KXIfcPropertySet* set);

KX_FLAT_EXPORT void IFCUserDataProperty_Delete(KXIfcProperty* property);
KX_FLAT_EXPORT KXString IFCUserDataProperty_GetName(KXIfcProperty* property);
KX_FLAT_EXPORT KXString IFCUserDataProperty_GetDisplayName(KXIfcProperty* property);
KX_FLAT_EXPORT KXString IFCUserDataProperty_GetDescription(KXIfcProperty* property);
KX_FLAT_EXPORT int IFCUserDataProperty_GetTypeEnum(KXIfcProperty* property);
KX_FLAT_EXPORT bool IFCUserDataProperty_SetPropertyType(KXIfcProperty* property, int type);
KX_FLAT_EXPORT bool IFCUserDataProperty_IsCustom(KXIfcProperty* property);
KX_FLAT_EXPORT int IFCUserDataProperty_GetValuesCount(KXIfcProperty* property);
KX_FLAT_EXPORT KXIfcValue* IFCUserDataProperty_GetValue(KXIfcProperty* property, int index, int column);
KX_FLAT_EXPORT KXIfcValueType* IFCUserDataProperty_GetValueType(KXIfcProperty* property, int column);
KX_FLAT_EXPORT KXString IFCUserDataProperty_GetValueAsString(KXIfcProperty* property);
KX_FLAT_EXPORT KXString IFCUserDataProperty_GetValueAsDisplayString(KXIfcProperty* property);
KX_FLAT_EXPORT KXString IFCUserDataProperty_ToJSON(KXIfcProperty* property);

KX_FLAT_EXPORT void IFCUserDataValue_Delete(KXIfcValue* value);
KX_FLAT_EXPORT KXString IFCUserDataValue_GetAsString(KXIfcValue* value);
KX_FLAT_EXPORT KXString IFCUserDataValue_GetAsDisplayString(KXIfcValue* value);
KX_FLAT_EXPORT KXString IFCUserDataValue_GetDefinition(KXIfcValue* value);
KX_FLAT_EXPORT int64_t IFCUserDataValue_GetAsInt(KXIfcValue* value);
KX_FLAT_EXPORT double IFCUserDataValue_GetAsReal(KXIfcValue* value);
KX_FLAT_EXPORT bool IFCUserDataValue_GetAsBool(KXIfcValue* value);
KX_FLAT_EXPORT int IFCUserDataValue_GetAsLogical(KXIfcValue* value);
KX_FLAT_EXPORT bool IFCUserDataValue_IsReferenced(KXIfcValue* value);
KX_FLAT_EXPORT KXIfcValueType* IFCUserDataValue_GetDataType(KXIfcValue* value);
KX_FLAT_EXPORT KXIfcValue* IFCUserDataValue_GetSubValue(KXIfcValue* value, int index);
KX_FLAT_EXPORT bool IFCUserDataValue_SetValue(KXIfcValue* value, const char16_t* text);
KX_FLAT_EXPORT bool IFCUserDataValue_SetIntValue(KXIfcValue* value, int64_t number);
KX_FLAT_EXPORT bool IFCUserDataValue_SetDoubleValue(KXIfcValue* value, double number);
KX_FLAT_EXPORT bool IFCUserDataValue_SetBoolValue(KXIfcValue* value, int flag);
KX_FLAT_EXPORT bool IFCUserDataValue_SetLogicalValue(KXIfcValue* value, int logical);
KX_FLAT_EXPORT KXString IFCUserDataValue_ToJSON(KXIfcValue* value);

KX_FLAT_EXPORT void IFCUserDataValueType_Delete(KXIfcValueType* type);
KX_FLAT_EXPORT KXString IFCUserDataValueType_GetIfcType(KXIfcValueType* type);
KX_FLAT_EXPORT KXString IFCUserDataValueType_GetDisplayName(KXIfcValueType* type);
KX_FLAT_EXPORT KXString IFCUserDataValueType_GetDefinition(KXIfcValueType* type);
KX_FLAT_EXPORT KXString IFCUserDataValueType_GetUnit(KXIfcValueType* type);
KX_FLAT_EXPORT KXString IFCUserDataValueType_GetUnitName(KXIfcValueType* type);
KX_FLAT_EXPORT int IFCUserDataValueType_GetPrimitiveTypeEnum(KXIfcValueType* type);
KX_FLAT_EXPORT bool IFCUserDataValueType_HasBaseType(KXIfcValueType* type);
KX_FLAT_EXPORT KXIfcValueType* IFCUserDataValueType_GetBaseType(KXIfcValueType* type);
KX_FLAT_EXPORT bool IFCUserDataValueType_IsDerived(KXIfcValueType* type);
KX_FLAT_EXPORT int IFCUserDataValueType_GetComplexComponentsCount(KXIfcValueType* type);
KX_FLAT_EXPORT bool IFCUserDataValueType_SetType(KXIfcValueType* type, const char16_t* ifcType,
    const char16_t* primitiveType);
KX_FLAT_EXPORT KXString IFCUserDataValueType_ToJSON(KXIfcValueType* type);

/* Catalogue user data. Parse answers 0 when a document was read, else -1. */
KX_FLAT_EXPORT KXCatalogueReader* CMaterialXMLParser_Create(void);
KX_FLAT_EXPORT void CMaterialXMLParser_Delete(KXCatalogueReader* reader);
KX_FLAT_EXPORT int CMaterialXMLParser_Parse(KXCatalogueReader* reader, const char16_t* path);
KX_FLAT_EXPORT bool CMaterialXMLParser_GetUserData(KXCatalogueReader* reader, const char16_t* item, KXUserData* data);

/* A stand-alone HTTP server on the loopback address, without certificate and
 * without access token (a host that wants one puts it in the path). Its callback
 * routes are answered like every parked request, within the host-answer budget
 * or with 410. Server names are stored as given; the method and the server name
 * come back through the platform's ANSI code page. */
KX_FLAT_EXPORT KXHttpServer* HTTPServer_Create(const char* name);
KX_FLAT_EXPORT void HTTPServer_Delete(KXHttpServer* server);
KX_FLAT_EXPORT void HTTPServer_SetServerName(KXHttpServer* server, const char* name);
KX_FLAT_EXPORT KXString HTTPServer_GetServerName(KXHttpServer* server);
KX_FLAT_EXPORT void HTTPServer_StartServer(KXHttpServer* server, int firstPort, int portCount);
KX_FLAT_EXPORT void HTTPServer_StopServer(KXHttpServer* server);
KX_FLAT_EXPORT bool HTTPServer_IsRunning(KXHttpServer* server);
/* The first listening port; -1 when there is none. */
KX_FLAT_EXPORT int HTTPServer_GetPort(KXHttpServer* server);
/* The server owns the route's handler; the handle serves Unregister. */
KX_FLAT_EXPORT KXRequestHandler* HTTPServer_RegisterRequestHandler(KXHttpServer* server, KXRouteFunction function,
    const char16_t* pattern);
KX_FLAT_EXPORT void HTTPServer_UnregisterRequestHandler(KXHttpServer* server, KXRequestHandler* handler,
    const char16_t* pattern);
KX_FLAT_EXPORT KXString HTTPRequest_GetMethod(KXHttpRequest* request);
KX_FLAT_EXPORT KXString HTTPRequest_GetURI(KXHttpRequest* request);
KX_FLAT_EXPORT bool HTTPRequest_IsShortRequest(KXHttpRequest* request);
/* The body's length; the body is copied only into a buffer that holds it. */
KX_FLAT_EXPORT int HTTPRequest_GetBody(KXHttpRequest* request, char* buffer, int capacity);

/* Configuration. Settings by index: 0 the IFC database file, 1 the textures
 * folder, 2 the objects folder, 3 the maker's data folder, 4 the user's data
 * folder, 5 the bridge program, 6 the library's folder, 7 the localisation folder. */
enum { KXSettingCount = 8 };
KX_FLAT_EXPORT void Config_Initialize(const char16_t* path);
KX_FLAT_EXPORT KXConfig* Config_Create(void);
KX_FLAT_EXPORT void Config_Delete(KXConfig* config);
KX_FLAT_EXPORT KXString Config_GetProperty(KXConfig* config, const char16_t* key);
KX_FLAT_EXPORT bool Config_GetBoolProperty(KXConfig* config, const char* key, int defaultValue);
KX_FLAT_EXPORT bool Config_SetProperty(KXConfig* config, const char16_t* key, const char16_t* value);
KX_FLAT_EXPORT KXString Config_GetSetting(KXConfig* config, int index);

/* Localisation. The language exports fill the host's record; a failure leaves
 * it untouched. */
KX_FLAT_EXPORT KXString LocalizationManager_Get(int code);
KX_FLAT_EXPORT KXString LocalizationManager_GetCode(const char* key);
KX_FLAT_EXPORT int LocalizationManager_GetLanguagesCount(void);
KX_FLAT_EXPORT bool LocalizationManager_GetLanguage(KXLanguage* out, int index);
KX_FLAT_EXPORT void LocalizationManager_GetLang(KXLanguage* out, const char16_t* name);
KX_FLAT_EXPORT void LocalizationManager_GetLangFromWindows(KXLanguage* out, int windowsId);
KX_FLAT_EXPORT void LocalizationManager_GetLangFromOSX(KXLanguage* out, const char* osxId);
KX_FLAT_EXPORT void LocalizationManager_ReloadLocalizations(int rereadConfiguration);

/* 3D paths, polygons and shapes. Reads by index check the index: outside the
 * list they answer null or leave the record untouched. */
KX_FLAT_EXPORT KXPath3D* Path3D_Create(void);
KX_FLAT_EXPORT void Path3D_Delete(KXPath3D* path);
KX_FLAT_EXPORT void Path3D_Append(KXPath3D* path, const KXPoint3D* point);
KX_FLAT_EXPORT int Path3D_GetPointCount(KXPath3D* path);
KX_FLAT_EXPORT void Path3D_GetPoint(KXPath3D* path, int index, KXPoint3D* out);
KX_FLAT_EXPORT void Path3D_Reset(KXPath3D* path);
KX_FLAT_EXPORT void Path3D_GetAABB(KXPath3D* path, int recompute, KXBox* out);
KX_FLAT_EXPORT KXPoly3D* Poly3D_Create(void);
KX_FLAT_EXPORT void Poly3D_Delete(KXPoly3D* polygon);
KX_FLAT_EXPORT void Poly3D_GetNormal(KXPoly3D* polygon, KXPoint3D* out);
KX_FLAT_EXPORT void Poly3D_SetNormal(KXPoly3D* polygon, const KXPoint3D* normal);
KX_FLAT_EXPORT void Poly3D_SetOutline(KXPoly3D* polygon, KXPath3D* path);
KX_FLAT_EXPORT KXPath3D* Poly3D_GetOutline(KXPoly3D* polygon);
KX_FLAT_EXPORT void Poly3D_AppendHole(KXPoly3D* polygon, KXPath3D* path);
KX_FLAT_EXPORT int Poly3D_GetHolesCount(KXPoly3D* polygon);
KX_FLAT_EXPORT KXPath3D* Poly3D_GetHole(KXPoly3D* polygon, int index);
KX_FLAT_EXPORT void Poly3D_GetAABB(KXPoly3D* polygon, KXBox* out, int recompute);
KX_FLAT_EXPORT KXShape3D* Shape3D_Create(void);
KX_FLAT_EXPORT void Shape3D_Delete(KXShape3D* shape);
KX_FLAT_EXPORT void Shape3D_AddFace(KXShape3D* shape, KXPoly3D* face);
KX_FLAT_EXPORT int Shape3D_GetFacesCount(KXShape3D* shape);
KX_FLAT_EXPORT KXPoly3D* Shape3D_GetFace(KXShape3D* shape, int index);
KX_FLAT_EXPORT KXString Shape3D_ToJson(KXShape3D* shape);

/* Element records (borrowed for the host call that handed them over). Each
 * kind's Get copies a part of the record into the host's record, its Set copies
 * the host's record in, keeping the record's link fields and ending every id with
 * a zero. The lists behind the link fields grow through the Add exports. A record
 * of another kind than the accessor's is refused. */
#define KX_FLAT_KIND_ACCESSORS(Kind, Attributes, Placement, Quantities) \
    KX_FLAT_EXPORT void Kind##Info_GetAttributes(KXElementRecord* record, Attributes* out); \
    KX_FLAT_EXPORT void Kind##Info_SetAttributes(KXElementRecord* record, const Attributes* in); \
    KX_FLAT_EXPORT void Kind##Info_GetPlacement(KXElementRecord* record, Placement* out); \
    KX_FLAT_EXPORT void Kind##Info_SetPlacement(KXElementRecord* record, const Placement* in); \
    KX_FLAT_EXPORT void Kind##Info_GetQuantities(KXElementRecord* record, Quantities* out); \
    KX_FLAT_EXPORT void Kind##Info_SetQuantities(KXElementRecord* record, const Quantities* in);
/* X(kind, attributes, placement, quantities); the skylight has no placement of
 * its own (its accessors do nothing) and the zone's placement is its head. */
#define KX_FLAT_KINDS(X) \
    X(Wall, KXWallAttributes, KXWallPlacement, KXWallQuantities) \
    X(Slab, KXSlabAttributes, KXLinkedPlacement, KXHorizontalQuantities) \
    X(Roof, KXRoofAttributes, KXLinkedPlacement, KXHorizontalQuantities) \
    X(Shell, KXShellAttributes, KXLinkedPlacement, KXHorizontalQuantities) \
    X(Column, KXColumnAttributes, KXLinkedPlacement, KXColumnQuantities) \
    X(Beam, KXBeamAttributes, KXLinkedPlacement, KXBeamQuantities) \
    X(Door, KXDoorAttributes, KXDoorPlacement, KXDoorQuantities) \
    X(Window, KXDoorAttributes, KXDoorPlacement, KXDoorQuantities) \
    X(Skylight, KXSkylightAttributes, void, KXSkylightQuantities) \
    X(Lamp, KXLampAttributes, KXLinkedPlacement, KXObjectQuantities) \
    X(Object, KXObjectAttributes, KXObjectPlacement, KXObjectQuantities) \
    X(Opening, KXOpeningAttributes, KXOpeningPlacement, KXDoorQuantities) \
    X(Zone, KXZoneAttributes, KXZonePlacement, KXZoneQuantities)
KX_FLAT_KINDS(KX_FLAT_KIND_ACCESSORS)

KX_FLAT_EXPORT void BeamInfo_AddAttributesSegment(KXSegmentList* segments, const KXBeamSegmentAttributes* segment);
KX_FLAT_EXPORT void BeamInfo_AddQuantitiesSegment(KXSegmentList* segments, const KXBeamSegmentQuantity* segment);
KX_FLAT_EXPORT void ColumnInfo_AddAttributeSegment(KXSegmentList* segments, const KXColumnSegmentAttributes* segment);
KX_FLAT_EXPORT void ColumnInfo_AddQuantitySegment(KXSegmentList* segments, const KXColumnSegmentQuantity* segment);
/* The new layer, in the record (borrowed). */
KX_FLAT_EXPORT KXLayerQuantity* TCompositeQuantities_AddLayer(KXLayerList* layers, const KXLayerQuantity* layer);
KX_FLAT_EXPORT void TElementPlacement_AddRelation(KXPlacementRelations* relations, const KXPlacementRelation* relation);
KX_FLAT_EXPORT void ZonePlacement_AddRelatedWallPart(KXZonePlacementLists* zone, const KXZoneWallPart* part);
KX_FLAT_EXPORT void ZonePlacement_AddRelatedBeamPart(KXZonePlacementLists* zone, const KXZoneBeamPart* part);
KX_FLAT_EXPORT void ZonePlacement_AddRelatedElement(KXZonePlacementLists* zone, int type, const char* id);

/* The header's Set keeps the record's element type. */
KX_FLAT_EXPORT void TElementInfo_GetHeader(KXElementRecord* record, KXElementHeader* out);
KX_FLAT_EXPORT void TElementInfo_SetHeader(KXElementRecord* record, const KXElementHeader* in);
KX_FLAT_EXPORT KXGeometry* TElementInfo_GetGeometry(KXElementRecord* record);
KX_FLAT_EXPORT KXUserData* TElementInfo_GetUserData(KXElementRecord* record);
KX_FLAT_EXPORT KXIfcData* TElementInfo_GetIFC(KXElementRecord* record);
KX_FLAT_EXPORT void Geometry_GetNormal(KXGeometry* geometry, KXPoint3D* out);
KX_FLAT_EXPORT void Geometry_SetNormal(KXGeometry* geometry, const KXPoint3D* normal);
KX_FLAT_EXPORT void Geometry_AddShape(KXGeometry* geometry, KXShape3D* shape);
KX_FLAT_EXPORT int Geometry_GetShapesCount(KXGeometry* geometry);
KX_FLAT_EXPORT KXShape3D* Geometry_GetShape(KXGeometry* geometry, int index);

/* Object parameters; string values are UTF-16 here and UTF-8 in the library. */
KX_FLAT_EXPORT void ObjectParameters_AddParameter(KXParameters* parameters, const KXParameterRecord* entry);
KX_FLAT_EXPORT int ObjectParameters_AddRealValue(KXParameters* parameters, double value);
KX_FLAT_EXPORT int ObjectParameters_AddStringValue(KXParameters* parameters, const char16_t* text);
KX_FLAT_EXPORT int ObjectParameters_GetParametersCount(KXParameters* parameters);
KX_FLAT_EXPORT void ObjectParameters_GetParameter(KXParameters* parameters, int index, KXParameterRecord* out);
KX_FLAT_EXPORT KXString ObjectParameters_GetName(KXParameters* parameters, int index);
KX_FLAT_EXPORT double ObjectParameters_GetRealValue(KXParameters* parameters, int index);
KX_FLAT_EXPORT KXString ObjectParameters_GetStringValue(KXParameters* parameters, int index);

/* String lists of the element handler (ids, UTF-8 in the library). Get answers
 * null for an empty string. */
KX_FLAT_EXPORT void StringVector_Append(KXStringList* list, const char16_t* text);
KX_FLAT_EXPORT int StringVector_GetSize(KXStringList* list);
KX_FLAT_EXPORT KXString StringVector_Get(KXStringList* list, int index);

/* Undoable operations handed to the host: performed and destroyed in one call
 * (also when performing fails); the handle is invalid afterwards. */
KX_FLAT_EXPORT KXString UndoableOperation_GetName(KXUndoableOperation* operation);
KX_FLAT_EXPORT void UndoableOperation_PeformAndDelete(KXUndoableOperation* operation);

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
    X(InitProjectSettings) X(ElementHandler_DefaultRequestHandle) KX_FLAT_USER_DATA_NAMES(X) \
    KX_FLAT_SERVICE_NAMES(X) KX_FLAT_RECORD_NAMES(X)

#define KX_FLAT_KIND_NAMES(X, Kind) \
    X(Kind##Info_GetAttributes) X(Kind##Info_SetAttributes) X(Kind##Info_GetPlacement) X(Kind##Info_SetPlacement) \
    X(Kind##Info_GetQuantities) X(Kind##Info_SetQuantities)
#define KX_FLAT_RECORD_NAMES(X) \
    KX_FLAT_KIND_NAMES(X, Wall) KX_FLAT_KIND_NAMES(X, Slab) KX_FLAT_KIND_NAMES(X, Roof) KX_FLAT_KIND_NAMES(X, Shell) \
    KX_FLAT_KIND_NAMES(X, Column) KX_FLAT_KIND_NAMES(X, Beam) KX_FLAT_KIND_NAMES(X, Door) \
    KX_FLAT_KIND_NAMES(X, Window) KX_FLAT_KIND_NAMES(X, Skylight) KX_FLAT_KIND_NAMES(X, Lamp) \
    KX_FLAT_KIND_NAMES(X, Object) KX_FLAT_KIND_NAMES(X, Opening) KX_FLAT_KIND_NAMES(X, Zone) \
    X(BeamInfo_AddAttributesSegment) X(BeamInfo_AddQuantitiesSegment) X(ColumnInfo_AddAttributeSegment) \
    X(ColumnInfo_AddQuantitySegment) X(TCompositeQuantities_AddLayer) X(TElementPlacement_AddRelation) \
    X(ZonePlacement_AddRelatedWallPart) X(ZonePlacement_AddRelatedBeamPart) X(ZonePlacement_AddRelatedElement) \
    X(TElementInfo_GetHeader) X(TElementInfo_SetHeader) X(TElementInfo_GetGeometry) X(TElementInfo_GetUserData) \
    X(TElementInfo_GetIFC) X(Geometry_GetNormal) X(Geometry_SetNormal) X(Geometry_AddShape) \
    X(Geometry_GetShapesCount) X(Geometry_GetShape) X(ObjectParameters_AddParameter) \
    X(ObjectParameters_AddRealValue) X(ObjectParameters_AddStringValue) X(ObjectParameters_GetParametersCount) \
    X(ObjectParameters_GetParameter) X(ObjectParameters_GetName) X(ObjectParameters_GetRealValue) \
    X(ObjectParameters_GetStringValue) X(StringVector_Append) X(StringVector_GetSize) X(StringVector_Get)

#define KX_FLAT_SERVICE_NAMES(X) \
    X(HTTPServer_Create) X(HTTPServer_Delete) X(HTTPServer_SetServerName) X(HTTPServer_GetServerName) \
    X(HTTPServer_StartServer) X(HTTPServer_StopServer) X(HTTPServer_IsRunning) X(HTTPServer_GetPort) \
    X(HTTPServer_RegisterRequestHandler) X(HTTPServer_UnregisterRequestHandler) X(HTTPRequest_GetMethod) \
    X(HTTPRequest_GetURI) X(HTTPRequest_IsShortRequest) X(HTTPRequest_GetBody) X(Config_Initialize) \
    X(Config_Create) X(Config_Delete) X(Config_GetProperty) X(Config_GetBoolProperty) X(Config_SetProperty) \
    X(Config_GetSetting) X(LocalizationManager_Get) X(LocalizationManager_GetCode) \
    X(LocalizationManager_GetLanguagesCount) X(LocalizationManager_GetLanguage) X(LocalizationManager_GetLang) \
    X(LocalizationManager_GetLangFromWindows) X(LocalizationManager_GetLangFromOSX) \
    X(LocalizationManager_ReloadLocalizations) X(Path3D_Create) X(Path3D_Delete) X(Path3D_Append) \
    X(Path3D_GetPointCount) X(Path3D_GetPoint) X(Path3D_Reset) X(Path3D_GetAABB) X(Poly3D_Create) \
    X(Poly3D_Delete) X(Poly3D_GetNormal) X(Poly3D_SetNormal) X(Poly3D_SetOutline) X(Poly3D_GetOutline) \
    X(Poly3D_AppendHole) X(Poly3D_GetHolesCount) X(Poly3D_GetHole) X(Poly3D_GetAABB) X(Shape3D_Create) \
    X(Shape3D_Delete) X(Shape3D_AddFace) X(Shape3D_GetFacesCount) X(Shape3D_GetFace) X(Shape3D_ToJson) \
    X(UndoableOperation_GetName) X(UndoableOperation_PeformAndDelete)

#define KX_FLAT_USER_DATA_NAMES(X) \
    X(KorvexUserData_Create) X(KorvexUserData_Delete) X(KorvexUserData_ReadFromMemory) \
    X(KorvexUserData_GetLastParseErrorMsg) X(KorvexUserData_Serialize) X(KorvexUserData_ToJson) \
    X(KorvexUserData_FromJson) X(KorvexUserData_IsDefault) X(KorvexUserData_MakeDefault) X(KorvexUserData_HasData) \
    X(KorvexUserData_GetData) X(KorvexUserData_SetData) X(KorvexUserData_ClearData) \
    X(KorvexUserData_HasElementSynchronization) X(KorvexUserData_GetElementSynchronization) \
    X(KorvexUserData_GetProperties) X(KorvexUserData_GetPropertySets) X(KorvexUserData_GetIfcProperties) \
    X(KorvexXMLProperties_Delete) X(KorvexXMLProperties_Clear) X(KorvexXMLProperties_IsEmpty) \
    X(KorvexXMLProperties_HasUniquePropertyValue) X(KorvexXMLProperties_GetUniquePropertyValue) \
    X(KorvexXMLProperties_GetUniquePropertyValueOrDefault) X(KorvexXMLProperties_SetUniquePropertyValue) \
    X(KorvexXMLProperties_SetUniquePropertyCDataValue) X(KorvexXMLProperties_ClearUniqueProperty) \
    X(KorvexXMLProperties_GetFirstUniqueProperty) X(KorvexXMLPropertySets_Delete) \
    X(KorvexXMLPropertySets_GetFirstSet) X(KorvexXMLPropertySets_NextSet) X(KorvexXMLPropertySets_GetSet) \
    X(TiXmlElement_Name) X(TiXmlElement_Attribute) X(TiXmlElement_TextValue) X(TiXmlElement_FirstChildElement) \
    X(TiXmlElement_NextSibling) KX_FLAT_IFC_NAMES(X) X(CMaterialXMLParser_Create) X(CMaterialXMLParser_Delete) \
    X(CMaterialXMLParser_Parse) X(CMaterialXMLParser_GetUserData)

#define KX_FLAT_IFC_NAMES(X) \
    X(IFCUserData_Create) X(IFCUserData_Delete) X(IFCUserData_GetPropertySetsCount) X(IFCUserData_GetPropertySet) \
    X(IFCUserData_GetPropertySetByName) X(IFCUserData_HasProperty) X(IFCUserData_ToJSON) \
    X(IFCUserDataPropertySet_Delete) X(IFCUserDataPropertySet_GetName) X(IFCUserDataPropertySet_GetDisplayName) \
    X(IFCUserDataPropertySet_GetPropertiesCount) X(IFCUserDataPropertySet_GetProperty) \
    X(IFCUserDataPropertySet_GetPropertyByName) X(IFCUserDataPropertySet_HasProperty) \
    X(IFCUserDataPropertySet_IsApplicableOnEntity) X(IFCUserDataPropertySet_ToJSON) X(IFCUserDataProperty_Delete) \
    X(IFCUserDataProperty_GetName) X(IFCUserDataProperty_GetDisplayName) X(IFCUserDataProperty_GetDescription) \
    X(IFCUserDataProperty_GetTypeEnum) X(IFCUserDataProperty_SetPropertyType) X(IFCUserDataProperty_IsCustom) \
    X(IFCUserDataProperty_GetValuesCount) X(IFCUserDataProperty_GetValue) X(IFCUserDataProperty_GetValueType) \
    X(IFCUserDataProperty_GetValueAsString) X(IFCUserDataProperty_GetValueAsDisplayString) \
    X(IFCUserDataProperty_ToJSON) X(IFCUserDataValue_Delete) X(IFCUserDataValue_GetAsString) \
    X(IFCUserDataValue_GetAsDisplayString) X(IFCUserDataValue_GetDefinition) X(IFCUserDataValue_GetAsInt) \
    X(IFCUserDataValue_GetAsReal) X(IFCUserDataValue_GetAsBool) X(IFCUserDataValue_GetAsLogical) \
    X(IFCUserDataValue_IsReferenced) X(IFCUserDataValue_GetDataType) X(IFCUserDataValue_GetSubValue) \
    X(IFCUserDataValue_SetValue) X(IFCUserDataValue_SetIntValue) X(IFCUserDataValue_SetDoubleValue) \
    X(IFCUserDataValue_SetBoolValue) X(IFCUserDataValue_SetLogicalValue) X(IFCUserDataValue_ToJSON) \
    X(IFCUserDataValueType_Delete) X(IFCUserDataValueType_GetIfcType) X(IFCUserDataValueType_GetDisplayName) \
    X(IFCUserDataValueType_GetDefinition) X(IFCUserDataValueType_GetUnit) X(IFCUserDataValueType_GetUnitName) \
    X(IFCUserDataValueType_GetPrimitiveTypeEnum) X(IFCUserDataValueType_HasBaseType) \
    X(IFCUserDataValueType_GetBaseType) X(IFCUserDataValueType_IsDerived) \
    X(IFCUserDataValueType_GetComplexComponentsCount) X(IFCUserDataValueType_SetType) X(IFCUserDataValueType_ToJSON)

#endif
