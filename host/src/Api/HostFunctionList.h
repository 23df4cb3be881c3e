/*
 * Keeps the host's callable interface as one macro list, so that code needing a row for each
 * function can be generated from the same text instead of being kept in step by hand. The list
 * takes the name of another macro and applies it to every entry; here that yields the prototypes
 * add-on code compiles against. Each prototype returns GSErrCode, so whatever else a function
 * hands back has to travel through its parameters. The types in the parameter lists are looked up
 * only where the list is expanded, which is why the record headers have to be included before that
 * point.
 */
#pragma once
// Every host function an add-on can call, once: its slot in the host function
// table, its name, its parameters and the names of its arguments. The binding
// compiled into each add-on defines each one as a call through its slot; the host
// fills the slot. Slots are never reused or renumbered; new functions take new
// slots. Functions that take a selector ('GDAT', 'PLCI', ...) serve a group of
// operations each.
//
// Names given by the host are kept (ACAPI_...); operations that have no name of
// their own are called Host_ and what they do.
#include <functional>

#include "Api/ApplicationTypes.h"
#include "Api/AttributeTypes.h"
#include "Api/CommandTypes.h"
#include "Api/ElementEditTypes.h"
#include "Api/ElementReadTypes.h"
#include "Api/ElementTypes.h"
#include "Api/ElementWriteTypes.h"
#include "Api/FavoriteTypes.h"
#include "Api/IfcTypes.h"
#include "Api/LibraryTypes.h"
#include "Api/Model3DTypes.h"
#include "Api/NotificationTypes.h"
#include "Api/ProjectTypes.h"
#include "Api/RelationTypes.h"
#include "GS/Array.h"
#include "GS/GSTypes.h"
#include "GS/UniString.h"
#include "IO/Location.h"
#include "Platform/WindowTable.h"

// X receives four things per entry: slot, name, parenthesised parameter list and parenthesised
// argument names. The parentheses keep the commas inside a list from splitting it into extra macro
// arguments, and an empty pair stands for no parameters, as in slot 43. The argument names must
// repeat the parameter names in the same order, because a call built from them passes them on by
// position. Slot numbers are written out and have gaps, for example from 59 to 70, so an entry's
// place in the list says nothing about its slot.  A line comment between entries would swallow the
// rest of the list, since continued lines are joined before comments are removed.
#define KX_HOST_FUNCTIONS(X) \
    X(1, ACAPI_Register_SupportedService, (GSType command, Int32 version), (command, version)) \
    X(2, Host_RegisterMenu, (Int16 menuResId, Int16 promptResId, Int32 position, GSFlags flags), \
        (menuResId, promptResId, position, flags)) \
    X(3, ACAPI_Install_ModulCommandHandler, (GSType command, Int32 version, Host::ModulCommandHandler handler), \
        (command, version, handler)) \
    X(4, Host_InstallMenuHandler, (Int16 menuResId, Host::MenuCommandHandler handler), (menuResId, handler)) \
    X(5, ACAPI_Command_Call, \
        (const Host::ModuleId* target, GSType command, Int32 version, GSHandle parameters, GSPtr result, bool silent), \
        (target, command, version, parameters, result, silent)) \
    X(6, Host_CallFromEventLoop, \
        (const Host::ModuleId* target, GSType command, Int32 version, GSHandle parameters, bool disposeParameters, \
            Host::EventLoopCallDone done), \
        (target, command, version, parameters, disposeParameters, done)) \
    X(7, ACAPI_KeepInMemory, (bool keep), (keep)) \
    X(8, ACAPI_Goodies, (GSType selector, void* par1, void* par2, void* par3), (selector, par1, par2, par3)) \
    X(9, ACAPI_Environment, (GSType selector, void* par1, void* par2, void* par3), (selector, par1, par2, par3)) \
    X(10, ACAPI_Database, (GSType selector, void* par1, void* par2, void* par3), (selector, par1, par2, par3)) \
    X(11, ACAPI_Automate, (GSType selector, void* par1, void* par2, void* par3), (selector, par1, par2, par3)) \
    X(12, Host_GetOwnLocation, (IO::Location* location), (location)) \
    X(13, Host_GetMainWindow, (Platform::WindowHandle* window), (window)) \
    X(14, Host_SetMenuItemText, (Int16 menuResId, Int32 itemIndex, const GS::UniString& text), \
        (menuResId, itemIndex, text)) \
    X(15, ACAPI_Notify_CatchProjectEvent, (GSFlags mask, Host::ProjectEventHandler handler), (mask, handler)) \
    X(16, ACAPI_Notify_CatchViewEvent, (GSFlags mask, Int32 mapId, Host::ViewEventHandler handler), \
        (mask, mapId, handler)) \
    X(17, Host_InstallSelectionHandler, (Host::SelectionHandler handler), (handler)) \
    X(18, ACAPI_Notify_CatchNewElement, (const Host::ElementType* type, Host::ElementEventHandler handler), \
        (type, handler)) \
    X(19, ACAPI_Notify_InstallElementObserver, (Host::ElementEventHandler handler), (handler)) \
    X(20, ACAPI_Element_AttachObserver, (const Host::ElementHeader* header, GSFlags flags), (header, flags)) \
    X(21, ACAPI_Element_Get, (API_Element* element, UInt32 mask), (element, mask)) \
    X(22, ACAPI_Element_GetElemList, \
        (Int32 type, GS::Array<API_Guid>* guids, GSFlags filterBits, Int32 variation, const API_Guid& renovationFilter), \
        (type, guids, filterBits, variation, renovationFilter)) \
    X(23, ACAPI_Element_Delete, (Host::ElementHeader** headers, Int32 count), (headers, count)) \
    X(24, ACAPI_Element_GetUserData, \
        (const Host::ElementHeader* header, API_ElementUserData* userData, UInt32 mask), (header, userData, mask)) \
    X(25, ACAPI_Element_SetUserData, (const Host::ElementHeader* header, const API_ElementUserData* userData), \
        (header, userData)) \
    X(26, ACAPI_Element_GetMemo, (const API_Guid& guid, API_ElementMemo* memo, UInt64 mask), (guid, memo, mask)) \
    X(27, Host_DisposeMemo, (API_ElementMemo* memo), (memo)) \
    X(28, ACAPI_Attribute_Get, (API_Attribute* attribute), (attribute)) \
    X(29, ACAPI_Attribute_GetNum, (Int32 type, Int32* count), (type, count)) \
    X(30, ACAPI_Attribute_Search, (Host::AttributeHeader* header), (header)) \
    X(31, ACAPI_Attribute_GetUserData, \
        (const Host::AttributeHeader* header, API_AttributeUserData* userData), (header, userData)) \
    X(32, ACAPI_Attribute_SetUserData, \
        (const Host::AttributeHeader* header, const API_AttributeUserData* userData), (header, userData)) \
    X(33, ACAPI_Attribute_GetDefExt, (Int32 type, Int16 index, API_AttributeDefExt* definition), \
        (type, index, definition)) \
    X(34, ACAPI_DisposeAttrDefsHdlsExt, (API_AttributeDefExt* definition), (definition)) \
    X(35, ACAPI_ModulData_Store, (const API_ModulData* data, const GS::UniString& name), (data, name)) \
    X(36, ACAPI_ModulData_GetInfo, (API_ModulData* info, const GS::UniString& name), (info, name)) \
    X(37, ACAPI_ModulData_Get, (API_ModulData* data, const GS::UniString& name), (data, name)) \
    X(38, ACAPI_Selection_Get, \
        (Host::SelectionInfo* info, GS::Array<Host::SelectionEntry>* entries, bool onlyEditable, bool withMarquee, \
            bool includeHidden), \
        (info, entries, onlyEditable, withMarquee, includeHidden)) \
    X(39, Host_SelectElements, (Host::SelectionEntry** entries, Int32 count, bool add), (entries, count, add)) \
    X(40, ACAPI_CallUndoableCommand, (const GS::UniString& undoName, const std::function<GSErrCode()>& command), \
        (undoName, command)) \
    X(41, ACAPI_WriteReport, (const GS::UniString& text, bool withDialog), (text, withDialog)) \
    X(42, Host_DebugOutput, (const char* line), (line)) \
    X(43, Host_Beep, (), ()) \
    X(44, ACAPI_RegisterModelessWindow, \
        (Int32 referenceId, Host::ModelessCallback callback, GSFlags flags, const API_Guid& guid), \
        (referenceId, callback, flags, guid)) \
    X(45, Host_UnregisterModelessWindow, (Int32 referenceId), (referenceId)) \
    X(46, ACAPI_Register_BuiltInLibrary, (), ()) \
    X(47, ACAPI_Element_GetIFCProperties, \
        (const API_Guid& guid, bool storedOnly, GS::Array<API_IFCProperty>* properties), (guid, storedOnly, properties)) \
    X(48, ACAPI_Element_SetIFCProperty, (const API_Guid& guid, const API_IFCProperty& property), (guid, property)) \
    X(49, ACAPI_Element_RemoveIFCProperty, (const API_Guid& guid, const API_IFCProperty& property), (guid, property)) \
    X(50, ACAPI_Element_Change, \
        (API_Element* element, UInt32 mask, const API_ElementMemo* memo, UInt64 memoMask), \
        (element, mask, memo, memoMask)) \
    X(51, ACAPI_Element_GetConnectedElements, (const API_Guid& guid, Int32 type, GS::Array<API_Guid>* connected), \
        (guid, type, connected)) \
    X(52, ACAPI_Element_Edit, \
        (Host::ElementHeader** headers, Int32 count, const Host::EditParameters* parameters), \
        (headers, count, parameters)) \
    X(53, ACAPI_Attribute_Modify, (API_Attribute* attribute), (attribute)) \
    X(54, ACAPI_LibPart_Get, (Host::LibPartRecord* part), (part)) \
    X(55, ACAPI_LibPart_Search, (Host::LibPartRecord* part), (part)) \
    X(56, ACAPI_Element_Get3DInfo, (const Host::ElementHeader* header, Host::Info3D* info), (header, info)) \
    X(57, ACAPI_3D_GetComponent, (Host::Component3D* component), (component)) \
    X(58, ACAPI_Element_GetRelations, (const API_Guid& guid, Int32 type, Host::WallRelations* relations), \
        (guid, type, relations)) \
    X(59, ACAPI_Attribute_Create, (API_Attribute* attribute), (attribute)) \
    X(70, ACAPI_Element_GetQuantities, \
        (const API_Guid& guid, const Host::QuantityParameters* parameters, API_Quantities* quantities, \
            const Host::QuantityMask* mask), \
        (guid, parameters, quantities, mask)) \
    X(71, ACAPI_Element_GetWallRelations, (const API_Guid& guid, Int32 relationKind, GS::Array<API_Guid>* related), \
        (guid, relationKind, related)) \
    X(72, ACAPI_Element_GetZoneRelations, (const API_Guid& guid, Host::ZoneRelations* relations), (guid, relations)) \
    X(73, ACAPI_Element_SolidLink_GetOperators, (const API_Guid& target, GS::Array<API_Guid>* operators), \
        (target, operators)) \
    X(74, ACAPI_Element_SolidLink_GetTargets, (const API_Guid& operatorElement, GS::Array<API_Guid>* targets), \
        (operatorElement, targets)) \
    X(75, ACAPI_Element_SolidLink_GetFlags, (const API_Guid& target, const API_Guid& operatorElement, GSFlags* flags), \
        (target, operatorElement, flags)) \
    X(76, ACAPI_Element_SolidLink_GetOperation, \
        (const API_Guid& target, const API_Guid& operatorElement, GSType* operation), (target, operatorElement, operation)) \
    X(77, ACAPI_Element_GetIFCAttributes, (const API_Guid& guid, bool storedOnly, GS::Array<API_IFCAttribute>* attributes), \
        (guid, storedOnly, attributes)) \
    X(90, ACAPI_Attribute_CreateExt, (API_Attribute* attribute, API_AttributeDefExt* definition), \
        (attribute, definition)) \
    X(91, ACAPI_Attribute_ModifyExt, (API_Attribute* attribute, API_AttributeDefExt* definition), \
        (attribute, definition)) \
    X(92, Host_CreateAttributeWithDef, (API_Attribute* attribute, API_AttributeDef* definition), \
        (attribute, definition)) \
    X(93, ACAPI_Attribute_GetDef, (Int32 type, Int16 index, API_AttributeDef* definition), (type, index, definition)) \
    X(94, ACAPI_DisposeAttrDefsHdls, (API_AttributeDef* definition), (definition)) \
    X(95, ACAPI_Element_GetDefaults, (API_Element* element, API_ElementMemo* memo), (element, memo)) \
    X(96, ACAPI_Favorite_GetNum, (Int32 type, Int32* count, GS::Array<Host::FavoriteEntry>* favorites), \
        (type, count, favorites)) \
    X(97, ACAPI_Favorite_Create, \
        (const API_Element& element, const GS::Array<GS::UniString>& folder, const GS::UniString& name), \
        (element, folder, name)) \
    X(98, ACAPI_Favorite_Delete, (const GS::UniString& name), (name)) \
    X(100, ACAPI_Element_GetDefaultsExt, (API_Element* element, API_ElementMemo* memo, API_SubElement* subElement), \
        (element, memo, subElement)) \
    X(101, ACAPI_Element_CreateExt, (API_Element* element, API_ElementMemo* memo, API_SubElement* subElement), \
        (element, memo, subElement)) \
    X(102, ACAPI_Element_ChangeExt, \
        (API_Element* element, const API_ElementMemo* memo, UInt64 memoMask, API_SubElement* subElement, bool final), \
        (element, memo, memoMask, subElement, final)) \
    X(103, ACAPI_Element_SolidLink_Create, \
        (const API_Guid& target, const API_Guid& operatorElement, GSType operation, GSFlags flags), \
        (target, operatorElement, operation, flags)) \
    X(110, ACAPI_LibPart_GetNum, (Int32* count), (count)) \
    X(120, ACAPI_Favorite_Get, (Host::FavoriteRecord* favorite), (favorite)) \
    X(121, Host_GetApplicationInfo, (Host::ApplicationInfo* info), (info)) \
    X(122, Host_GetSpecialFolder, (Int32 folder, IO::Location* location), (folder, location)) \
    X(123, ACAPI_GetPreferences, (Int32* version, Int64* size, void* data), (version, size, data)) \
    X(130, ACAPI_Element_Create, (API_Element* element, API_ElementMemo* memo), (element, memo)) \
    X(131, ACAPI_ElementGroup_Create, (const GS::Array<API_Guid>& elements, API_Guid* group, const API_Guid* parent), \
        (elements, group, parent)) \
    X(132, Host_ModifyAttributeWithDef, (API_Attribute* attribute, API_AttributeDef* definition), (attribute, definition))

// The declarations the add-ons call.
#define KX_HOST_FUNCTION_DECLARATION(slot, name, parameters, arguments) GSErrCode name parameters;
// Expands each entry into a prototype in the global namespace: slot 7 becomes GSErrCode
// ACAPI_KeepInMemory (bool keep); and slot 43 becomes GSErrCode Host_Beep ();. The semicolon comes
// from the helper macro, so none follows here. Slot and argument names are dropped in this
// expansion, which means that two entries sharing a slot, or arguments listed in the wrong order,
// still compile at this point. Only the helper is undefined afterwards; the list itself stays
// defined, so an including file can expand it again with a macro of its own.
KX_HOST_FUNCTIONS(KX_HOST_FUNCTION_DECLARATION)
#undef KX_HOST_FUNCTION_DECLARATION
