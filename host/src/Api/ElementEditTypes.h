#pragma once
// Records for changing elements in place: which parts of a record a change
// takes (ACAPI_Element_Change), the edit operations on a set of elements
// (ACAPI_Element_Edit), library parts read and searched by their identifier
// (ACAPI_LibPart_Get / ACAPI_LibPart_Search), the editing of library-part
// parameters ('OPAR', 'GPAR', 'CPAR') and the rebuild of a database ('RBLD').
#include "Api/ApiGuid.h"
#include "Api/Geometry.h"
#include "GS/GSTypes.h"

namespace Host {

// The parts of the element record that a change takes from the caller's record.
enum ChangeMask : UInt32 {
    ChangePosition = 0x1,    // reference points (begin, end, origin, location, start)
    ChangeAngle = 0x2,       // rotation angles
    ChangeSlant = 0x4,       // slant angles
    ChangeStory = 0x8,       // the header's story
    ChangeLength = 0x10,     // widths and sizes
    ChangeHeight = 0x20,     // heights
    ChangeElevation = 0x40,  // base elevations, levels and sills
    ChangeLibraryPart = 0x80, // the library-part index; the memo's parameters go with it
    ChangeStructure = 0x100   // structure kind and composite index of walls, slabs, roofs and shells
};

// ACAPI_Element_Edit: the operation and its reference vector, from `begin` to
// `end` (a resize scales by the ratio of the two lengths about `begin`).
constexpr GSType EditResize = FourCharCode("RSIZ");

struct EditParameters {
    GSType kind = 0;
    Coord3 begin;
    Coord3 origin; // the reference vector before the edit: from begin to origin
    Coord3 end;    // and after it: from begin to end
};

// A library part as ACAPI_LibPart_Get reads it by index and ACAPI_LibPart_Search
// finds it by its identifier text.
struct LibPartRecord {
    Int32 index = 0;
    char identifier[128] = {};
    // ACAPI_LibPart_Get also answers its parent's identifier, its name, flags,
    // file name, version and, when asked, its location.
    char parentIdentifier[128] = {};
    Int32 version = 0;
    char16_t documentName[256] = {};
    bool isTemplate = false;
    bool isPlaceable = false;
    bool missingDefinition = false;
    // A search by file name (UTF-8) when not empty; with an identifier too, both must match.
    char fileName[256] = {};
    // When asked for, a search answers the part's file path (UTF-8) in a handle
    // that the caller disposes of.
    bool withLocation = false;
    GSHandle location = nullptr;
    // A search also matches the parent's identifier and the name when they are
    // given; the element the part is meant for (`owner`) is only noted.
    API_Guid owner;
};

} // namespace Host

// ACAPI_Goodies: 'OPAR' opens the editing of a library part's parameters (par1:
// const Int32* library-part index); 'GPAR' answers the parameters being edited
// (par1: Host::LibraryParameter*** that receives a handle the caller disposes
// of); 'CPAR' closes the editing.
constexpr GSType APIAny_OpenParametersID = FourCharCode("OPAR");
constexpr GSType APIAny_GetActParametersID = FourCharCode("GPAR");
constexpr GSType APIAny_CloseParametersID = FourCharCode("CPAR");
// ACAPI_Automate: rebuilds the current database (par1: const bool* with regeneration, may be null).
constexpr GSType APIDo_RebuildID = FourCharCode("RBLD");
