/*
 * Turns a numeric host error code into an English sentence that can go into an exception. The
 * codes and texts stand in one constant table; constructing an APIErrorTexts copies that table
 * into the object's own map, and GetText only searches this map. An object needs no set-up beyond
 * its constructor and shares no changing state with other objects. To support a further code, add
 * a row to the table; the constructor and the lookup pick it up without a change.
 */
#include "APIErrorTexts.h"

#include "Api/ErrorCodes.h"

namespace {

// One row of the table. It is a plain pair of a number and a pointer to a literal, which lets the
// whole table be a constexpr array: it is ready before any code runs, even for static objects that
// are built early.
struct ErrorText {
    // Has the same type as the key of m_texts and the parameter of GetText, so a code is looked up
    // without a conversion.
    Int32 code;
    // Points to a string literal, so nobody owns or frees it; the constructor makes a std::string
    // copy for the map.
    const char* text;
};

// The order of the rows has no meaning for the lookup, because the map sorts by code. NoError has
// no row, so asking for the text of a success gives the unknown-code answer; a caller compares the
// result with NoError first, as Addon::RunUndoStep does.
constexpr ErrorText kErrorTexts[] = {
    {APIERR_GENERAL, "General error code."},
    {APIERR_MEMFULL, "Insufficient memory."},
    {APIERR_CANCEL, "The operation has been canceled by the user[in case of a long process."},
    {APIERR_BADID, "The passed identifier is not a valid one[or valid[but not proper for the given operation."},
    {APIERR_BADINDEX, "The passed index is out of range."},
    {APIERR_BADNAME, "The passed name is not proper or not found in the existing list."},
    {APIERR_BADPARS, "The passed parameters are inconsistent."},
    {APIERR_BADPOLY, "The passed polygon cannot be interpreted."},
    {APIERR_BADDATABASE, "The command cannot be executed on the current database."},
    {APIERR_BADWINDOW, "The command cannot be executed while the current window is active."},
    {APIERR_BADKEYCODE, "The key code cannot be found in the listing database."},
    {APIERR_BADPLATFORMSIGN, "The passed platform sign is not valid. See ACAPI_ModulData_Store."},
    {APIERR_BADPLANE, "The plane equation is incorrect."},
    {APIERR_BADUSERID, "The passed user ID (TeamWork client) is not valid."},
    {APIERR_BADVALUE, "The passed autotext value is not valid. See APIAny_SetAnAutoTextID."},
    {APIERR_BADELEMENTTYPE, "The function cannot be applied to the passed element type. See ACAPI_Element_Trim_Elements."},
    {APIERR_IRREGULARPOLY, "The passed polygon or polyline is irregular. See API_RegularizedPoly."},
    {APIERR_NO3D, "There is no 3D information assigned to the passed element."},
    {APIERR_NOMORE, "No more database items can be returned."},
    {APIERR_NOPLAN, "There is no open project. The operation cannot be executed without an open project."},
    {APIERR_NOLIB, "No library was loaded. The operation cannot be executed without a loaded library. Can be returned by ACAPI_LibPart_Create."},
    {APIERR_NOLIBSECT, "The requested LibPart section is not found."},
    {APIERR_NOSEL, "No selection. The operation cannot be executed without any element selected."},
    {APIERR_NOTEDITABLE, "The referenced element is not editable."},
    {APIERR_NOTSUBTYPEOF, "The specified first library part unique ID does not refer to a subtype of the second unique ID. See APIAny_CheckLibPartSubtypeOfID."},
    {APIERR_NOTEQUALMAIN, "The main GUID parts of the specified two library part unique IDs are not equal. See APIAny_CompareLibPartUnIdsID."},
    {APIERR_NOTEQUALREVISION, "The main GUID parts of the specified two library part unique IDs are equal but their revision IDs differ. See APIAny_CompareLibPartUnIdsID."},
    {APIERR_NOTEAMWORKPROJECT, "There is no open project[or not in Teamwork mode."},
    {APIERR_NOUSERDATA, "Attempt to get user data assigned to an element[but there isn't any."},
    {APIERR_MOREUSER, "The user data cannot be assigned to the element[since there is no free storage block avaliable."},
    {APIERR_LINKEXIST, "The link already exists."},
    {APIERR_LINKNOTEXIST, "The link doesn't exist."},
    {APIERR_WINDEXIST, "The window to be opened already exists."},
    {APIERR_WINDNOTEXIST, "The referenced window does not exist."},
    {APIERR_UNDOEMPTY, "No undoable entry has got into the opened undo operation."},
    {APIERR_REFERENCEEXIST, "The reference already exists."},
    {APIERR_NAMEALREADYUSED, "The resource must have a unique name but the specified one is already taken."},
    {APIERR_ATTREXIST, "The attribute already exists."},
    {APIERR_DELETED, "Reference to a deleted[purged or non-existent database item."},
    {APIERR_LOCKEDLAY, "The referenced layer is locked."},
    {APIERR_HIDDENLAY, "The referenced layer is hidden."},
    {APIERR_INVALFLOOR, "The passed floor index is out of range."},
    {APIERR_NOTMINE, "The database item is not in the users workspace."},
    {APIERR_NOACCESSRIGHT, "Can't access / create / modify / delete an item in a teamwork server."},
    {APIERR_BADPROPERTYFORELEM, "The property for the passed element is not available."},
    {APIERR_BADCLASSIFICATIONFORELEM, "Can't set the classification for the passed element."},
    {APIERR_MODULNOTINSTALLED, "The referenced add-on is not installed. For more details see the Communication Manager."},
    {APIERR_MODULCMDMINE, "The target add-on is the caller add-on. For more details see the Communication Manager."},
    {APIERR_MODULCMDNOTSUPPORTED, "The referenced command is not supported by the target add-on. For more details see the Communication Manager."},
    {APIERR_MODULCMDVERSNOTSUPPORTED, "The requested command version is newer than the version of the command that the target add-on can support. For more details see the Communication Manager."},
    {APIERR_NOMODULEDATA, "No custom data section is saved into the project file identified by the add-on's unique ID.See ACAPI_ModulData_Get and ACAPI_ModulData_GetInfo."},
    {APIERR_PAROVERLAP, "Two or more paragraphs are overlapped. The end offset of one is greater than the beginner offset of the next one."},
    {APIERR_PARMISSING, "Number of paragraphs - the size of paragraphs handle - is zero."},
    {APIERR_PAROVERFLOW, "Paragraph end offset is run over the content length."},
    {APIERR_PARIMPLICIT, "The content string contains line end character (CR) at invalid position (inside the paragraph range)."},
    {APIERR_RUNOVERLAP, "Two or more runs are overlapped. The end offset of one is greater than the beginner offset of the next one."},
    {APIERR_RUNMISSING, "Number of runs - the size of run pointer - is zero."},
    {APIERR_RUNOVERFLOW, "Run end offset is run over the content length."},
    {APIERR_RUNIMPLICIT, "The beginner offset of one is greater than the end offset of the previous one."},
    {APIERR_RUNPROTECTED, "Attempted to overwrite a protected text run (not used yet)."},
    {APIERR_EOLOVERLAP, "The EOL array is not a monotonous ascendant sequence."},
    {APIERR_TABOVERLAP, "The tabulator array is not a monotonous ascendant sequence."},
    {APIERR_NOTINIT, "The command needs initialization by an other API call."},
    {APIERR_NESTING, "The API function is not reentrant. Nesting occurred."},
    {APIERR_NOTSUPPORTED, "The command is not supported by the server application. It is not environment dependent. The server application cannot execute the command generally."},
    {APIERR_REFUSEDCMD, "The passed identifier is not subject to the operation."},
    {APIERR_REFUSEDPAR, "The command cannot be executed with the passed parameters."},
    {APIERR_READONLY, "The specified location is read-only. Can be returned by ACAPI_LibPart_Create."},
    {APIERR_SERVICEFAILED, "The invoked Teamwork service has failed."},
    {APIERR_COMMANDFAILED, "The invoked undoable command threw an exception. Can be returned by ACAPI_CallUndoableCommand."},
    {APIERR_NEEDSUNDOSCOPE, "The called command should be encapsulated in a ACAPI_CallUndoableCommand scope."},
    {APIERR_MISSINGCODE, "The function is not implemented yet."},
    {APIERR_MISSINGDEF, "The originating library part file is missing. The document name is still filled."},
};

} // namespace

// Fills the complete map anew for each object, with a string per row. RunUndoStep pays this only
// after a host call has failed, through a temporary object; code that needs many texts should keep
// one object instead.
APIErrorTexts::APIErrorTexts()
{
    // The loop takes its range from the array itself, so there is no count to keep in step.
    // emplace leaves an existing key alone: if a code stood in two rows, the earlier text would
    // stay and the later one would be ignored without a sign.
    for (const ErrorText& entry : kErrorTexts)
        m_texts.emplace(entry.code, entry.text);
}

// Returns a copy, so the text stays valid after the object is gone. RunUndoStep depends on this:
// it takes c_str() of the returned string, which lives until the end of the full throw expression,
// that is, until the exception object has been constructed.
std::string APIErrorTexts::GetText(Int32 code) const
{
    // Uses find because the method is const and a lookup must not change the map; operator[] would
    // insert an empty text for an unknown code.
    const auto found = m_texts.find(code);
    // APIERR_NOSEL, for example, gives its "No selection." sentence, while a code without a row
    // gives the fallback. An unknown code is thus an ordinary answer and not an error, and the
    // caller has a text to report either way.
    return found == m_texts.end() ? std::string("Unknown error code.") : found->second;
}
