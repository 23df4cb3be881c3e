/* The records that cross the flat interface by value, laid out byte for byte as
 * the library's own: a host fills and reads them in its own memory and the
 * accessors copy them to and from the library's records.
 *
 * Valid C (C11) and C++. Every size and offset is written once, in the tables
 * at the end; they are checked here against these declarations and, in the
 * library's build, against the library's own types, so a drift on either side
 * fails the build.
 *
 * Ids are zero-terminated UTF-8 in fixed arrays. Link fields hold the addresses
 * of lists inside the library's record: a host reads them to append through the
 * Add exports and never writes them (a Set keeps the record's own).
 */
#ifndef KORVEX_FLAT_RECORDS_H
#define KORVEX_FLAT_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* In C++ static_assert is a keyword, and bool and char16_t are built-in types, so this branch
   needs no header. The macro stays defined after the end of the header, unlike the two check
   macros, so code that includes it can state further checks in the same form for both languages. */
#define KX_FLAT_RECORDS_STATIC_ASSERT static_assert
#else
#include <stdbool.h>
#include <uchar.h>
/* C11 spells the check _Static_assert, and the two headers above supply bool and char16_t, which
   the records below use by those names. Without them the declarations would compile as C++ and
   fail as C. */
#define KX_FLAT_RECORDS_STATIC_ASSERT _Static_assert
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Characters of an id and of a long id, terminating zero included. */
#define KX_ID_SIZE 40
/* The count is in bytes, so a long id holds at most 79 bytes of text and an id at most 39. A UTF-8
   character outside ASCII takes two to four bytes, so such a text runs out of room after fewer
   characters. Changing either size moves the fields behind every id array and breaks the offsets
   in the table. */
#define KX_LONG_ID_SIZE 80

/* Opaque lists inside a record, reached through the link fields. */
typedef struct KXPlacementRelations KXPlacementRelations; /* relation list of a placement */
/* The list types are declared but never completed here, so a host can hold and pass their
   addresses but cannot take their size, index them or look inside. As each is a distinct type, C++
   rejects a layer list given where a segment list is expected, which plain void pointers would let
   through. */
typedef struct KXLayerList KXLayerList;                   /* composite layers of quantities */
/* One type serves the segments_link of four records: the attributes and the quantities of columns,
   and the same two of beams. The compiler therefore cannot tell these four links apart; the caller
   has to keep track of which record a link came from. */
typedef struct KXSegmentList KXSegmentList;               /* beam or column segments */
/* Reached through parameters_link, which the shared opening fields and the shared object fields
   both carry, so doors, openings, skylights, objects and lamps expose their parameters in the same
   way. */
typedef struct KXParameters KXParameters;                 /* object parameters */
/* Used by the self_link of KXZonePlacement alone. One address stands for all the lists of the
   placement, where the other records have a link for each list. */
typedef struct KXZonePlacementLists KXZonePlacementLists; /* the lists of a zone placement */

/* Three doubles without padding, 24 bytes. The size matters beyond this type: KXObjectPlacement
   and KXElementSynchronisation embed it by value, so a change here shifts the fields that follow
   it there. */
typedef struct KXPoint3D {
    double x;
    double y;
    double z;
} KXPoint3D;

/* An axis-aligned box; empty: minimum at the largest double, maximum at its negative. */
typedef struct KXBox {
    /* In an empty box each minimum is greater than its maximum, so minX > maxX tells it apart. The
       extreme values also make growing simple: taking in a point at 5 gives min(largest, 5) = 5
       and max(-largest, 5) = 5, with no special case for the first point. A box filled with zeros
       is not empty; it is a single point at the origin. */
    double minX;
    double minY;
    double minZ;
    double maxX;
    double maxY;
    double maxZ;
    /* Part of the layout although it is no bound: the six bounds fill bytes 0 to 47 and this takes
       48 to 55. Leaving it out would make the record 48 bytes where the size table demands 56. */
    double extra;
} KXBox;

/* The net value comes first, the reverse of the order in the type's name, so a positional
   initializer must be written { net, gross }. Swapped values would compile without a word, as both
   are doubles. */
typedef struct KXGrossNet {
    double net;
    double gross;
} KXGrossNet;

/* Two doubles, lower bound first. Inside a record the pair counts as one field: the length of a
   wall starts at 32, so its min is at 32, its max at 40, and the next field follows at 48. */
typedef struct KXRange {
    double min;
    double max;
} KXRange;

/* structure_type: 0 basic, 1 composite, 2 profile. */
typedef struct KXStructureRef {
    /* The leading integer gives the record an alignment of 4 and a size of 4 + 40 = 44 with no
       padding. That is why it can sit between id arrays and integers without a gap: in
       KXWallAttributes it starts at 160 and wall_type follows directly at 204. */
    int32_t structure_type;
    /* Where the whole reference is a field of another record the offset table marks it Structure
       instead of Id, because the text to be ended with a zero starts four bytes into the field,
       behind the type. */
    char id[KX_ID_SIZE];
} KXStructureRef;

/* Height comes before width here, while the shared opening fields and KXSkylightQuantities put
   width first. Fill the members by name, since a positional initializer copied from one to the
   other would swap the two without an error. */
typedef struct KXSizePair {
    double height;
    double width;
} KXSizePair;

/* Three doubles, 24 bytes. KXDoorQuantities holds two of these one after the other, the sill at 96
   and the head at 96 + 24 = 120. */
typedef struct KXOpeningLevels {
    double nominal;
    double reveal;
    double opposite;
} KXOpeningLevels;

/* Three-state flags: 0 false, 1 true, 2 unset. */
typedef int32_t KXBool3;

/* The arrays are multiples of four bytes long and the integers between them are four bytes each,
   so the fields lie back to back and the 336 bytes contain no padding. A new field has to be added
   to the offset table as well, with the later offsets and the size adjusted. */
typedef struct KXElementHeader {
    char id[KX_ID_SIZE];
    /* Marked Kept in the offset table: a Set leaves the library record's own value in place, so a
       host reads the type here but cannot turn one kind of element into another by writing it. */
    int32_t type;
    char group[KX_ID_SIZE];
    char hotlink[KX_ID_SIZE];
    /* The three integers from here on sit at 124, 128 and 132, between two id arrays. They are
       marked Plain, so whatever number the host leaves in them is taken over by a Set; read the
       header first and alter only what should change. */
    int32_t floor;
    int32_t layer;
    int32_t renovation;
    char renovation_filter[KX_ID_SIZE];
    char team_owner[KX_ID_SIZE];
    char team_lock[KX_ID_SIZE];
    /* The one long id of the header: it starts at 256 and its 80 bytes end the record at 336. A
       buffer of KX_ID_SIZE is too short to receive it. */
    char design_option[KX_LONG_ID_SIZE];
} KXElementHeader;

/* The placement of the kinds whose own placement is only the relation list. */
typedef struct KXLinkedPlacement {
    /* One declaration mirrors six library types, the placements of slabs, roofs, shells, columns,
       beams and lamps, and has a row for each in both tables. A field added here is added to all
       six, so a kind that needs more than the link has to get a record of its own, as walls and
       objects have. */
    KXPlacementRelations* placement_link;
} KXLinkedPlacement;

/* type: 0 begin, 1 end, 2 reference line, 3 reference line end points, 4 intersection. */
typedef struct KXPlacementRelation {
    /* Like KXStructureRef an integer followed by an id, 44 bytes, but a different type with other
       meanings for its numbers. Here 0 is the begin relation, there it is a basic structure. */
    int32_t type;
    char id[KX_ID_SIZE];
} KXPlacementRelation;

/* The two doubles set the alignment to 8. The fields end at 16 + 40 + 4 = 60, and four bytes of
   padding bring the size to 64, so that in an array the doubles of the next record are aligned
   too. */
typedef struct KXLayerQuantity {
    double volume;
    double surface;
    char building_material[KX_ID_SIZE];
    /* Placed last at 56. Moving it in front of the id would keep the size at 64 but shift the id
       from 16 to 20, which the offset check reports and the size check alone would miss. */
    int32_t component;
} KXLayerQuantity;

/* Four ids, the structure and three integers: 160 + 44 + 12 = 216 bytes. Nothing in it needs more
   than 4-byte alignment, so there is no padding. */
typedef struct KXWallAttributes {
    char contour_pen[KX_ID_SIZE];
    char contour_line[KX_ID_SIZE];
    char contour_pen_3d[KX_ID_SIZE];
    char below_view_line[KX_ID_SIZE];
    KXStructureRef structure;
    int32_t wall_type;
    /* A four-byte integer, not a bool. Unset is 2 and counts as true in a plain condition, so
       compare with 1 to ask whether the wall has doors. A record cleared to zero says false, not
       unset. */
    KXBool3 has_doors;
    KXBool3 has_windows;
} KXWallAttributes;

/* The link comes first and takes 8 bytes, then thirteen doubles run from 8 to 111. On a platform
   with 4-byte pointers the offsets and the size of the table would not all hold, so the header
   compiles for 64-bit targets only. */
typedef struct KXWallPlacement {
    KXPlacementRelations* placement_link;
    double beg_x;
    double beg_y;
    double end_x;
    double end_y;
    double height;
    double offset_from_outside;
    double offset;
    double bottom_offset;
    double top_offset;
    double slant_alpha;
    double slant_beta;
    double thickness;
    /* The spelling with a single s is the field's name in both columns of the offset table, for
       this record and for the library's. Correcting it here alone breaks the check; a rename has
       to cover the declaration, the table and the library's type together. */
    double thicknes_end;
    /* One byte at 112. The seven bytes after it are padding up to the size of 120, and no row of
       the offset table covers them, so a host should not keep data there or compare two records
       with memcmp. */
    bool mirrored;
} KXWallPlacement;

/* The measures mix three shapes: gross and net pairs, minimum and maximum ranges, and single
   doubles. All are built from doubles, so the record has no gaps and ends with the link at 128,
   136 bytes in total. */
typedef struct KXWallQuantities {
    KXGrossNet volume;
    double perimeter;
    double area;
    /* Length, height and thickness are ranges, 16 bytes each at 32, 48 and 64.
       KXHorizontalQuantities gives its thickness as one double, so code that handles both records
       cannot treat the fields of that name alike. */
    KXRange length;
    KXRange height;
    KXRange thickness;
    KXGrossNet interior_surface;
    KXGrossNet exterior_surface;
    /* A single double here, while the field of the same name in KXHorizontalQuantities is a gross
       and net pair. */
    double edge_surface;
    double min_opening_size;
    KXLayerList* layers_link;
} KXWallQuantities;

/* Six ids and the structure, 240 + 44 = 284 bytes. The strictest alignment inside is 4, so the
   size is not rounded up to a multiple of 8; whatever follows it in a host's buffer and holds
   doubles or pointers needs its own alignment. */
typedef struct KXSlabAttributes {
    char contour_pen[KX_ID_SIZE];
    char contour_line[KX_ID_SIZE];
    char contour_section_pen[KX_ID_SIZE];
    char floor_fill_pen[KX_ID_SIZE];
    char floor_fill_bg_pen[KX_ID_SIZE];
    char floor_fill[KX_ID_SIZE];
    KXStructureRef structure;
} KXSlabAttributes;

/* Quantities of slabs, roofs and shells. */
typedef struct KXHorizontalQuantities {
    /* Shares many field names with KXWallQuantities but not its offsets: thickness is at 32 here
       and at 64 there. The two records cannot stand in for each other, even where a host reads
       only the fields they have in common. */
    KXGrossNet volume;
    double perimeter;
    double area;
    double thickness;
    KXGrossNet interior_surface;
    KXGrossNet exterior_surface;
    /* The pair takes 72 to 87, which puts min_opening_size at 88 and the link at 96. Written as a
       single double, as in the wall record, it would move both of them down by eight. */
    KXGrossNet edge_surface;
    double min_opening_size;
    KXLayerList* layers_link;
} KXHorizontalQuantities;

/* Attributes of roofs (roof_type: 0 plane, 1 poly) and shells (shell_type:
 * 0 extruded, 1 revolved, 2 ruled): one layout. */
typedef struct KXShellAttributes {
    char pen[KX_ID_SIZE];
    char line[KX_ID_SIZE];
    char contour_pen[KX_ID_SIZE];
    char contour_line[KX_ID_SIZE];
    KXStructureRef structure;
    /* For a roof this same field at 204 holds the roof type; the offset table pairs it with the
       library's roof_type in the roof rows. The number has to be read by the kind of element: 1 is
       a poly roof but a revolved shell. */
    int32_t shell_type;
} KXShellAttributes;
/* An alias, not a second type: the compiler accepts a roof's record where a shell's is expected,
   and C++ cannot overload on the two. Both tables name KXShellAttributes in their roof rows for
   this reason. If the layouts ever differ, this has to become a struct and those rows have to
   follow. */
typedef KXShellAttributes KXRoofAttributes;

/* The id, the structure and the type fill 40 + 44 + 4 = 88 bytes, and the two material ids bring
   the record to 168. KXBeamSegmentAttributes begins with the same 88 bytes and differs in the
   number of materials. */
typedef struct KXColumnSegmentAttributes {
    char id[KX_ID_SIZE];
    KXStructureRef structure;
    int32_t column_type;
    char ends_material[KX_ID_SIZE];
    char veneer_building_material[KX_ID_SIZE];
} KXColumnSegmentAttributes;

/* Holds what belongs to the column as a whole. The attributes of its segments are not embedded, as
   their number varies; they are reached through segments_link. */
typedef struct KXColumnAttributes {
    char core_pen[KX_ID_SIZE];
    char veneer_line_pen[KX_ID_SIZE];
    KXSegmentList* segments_link;
} KXColumnAttributes;

/* The quantities of a column segment, as the leading fields of the column's. */
#define KX_COLUMN_SEGMENT_QUANTITY_FIELDS \
    KXGrossNet core_volume; \
    KXGrossNet core_surface; \
    KXGrossNet core_top_surface; \
    KXGrossNet core_bottom_surface; \
    KXGrossNet veneer_volume; \
    KXGrossNet veneer_surface; \
    KXGrossNet veneer_top_surface; \
    KXGrossNet veneer_bottom_surface; \
    double area; \
    KXRange extent;

/* The macro carries its own semicolons, so none follows it here. It yields eight pairs, a double
   and a range: 128 + 8 + 16 = 152 bytes, the layout checked in the rows of this type. */
typedef struct KXColumnSegmentQuantity {
    KX_COLUMN_SEGMENT_QUANTITY_FIELDS
} KXColumnSegmentQuantity;

/* The same macro gives the column and its segments identical offsets for the shared fields, as
   separate members instead of a nested struct, so a host writes record.extent.min for both. A
   change in the macro hits both records: one more double in front of extent would move extent from
   136 to 144 and perimeter from 152 to 160, and the rows of both types have to be updated. */
typedef struct KXColumnQuantities {
    KX_COLUMN_SEGMENT_QUANTITY_FIELDS
    double perimeter;
    /* The column's own fields start behind the shared 152 bytes, perimeter at 152 and the two
       links at 160 and 168. A KXColumnSegmentQuantity ends before them, so a segment's record must
       not be read as a column's. */
    KXSegmentList* segments_link;
    KXLayerList* layers_link;
} KXColumnQuantities;

/* After the 88 bytes of id, structure and type come five material ids, 88 + 200 = 288. They are
   told apart by position alone, as all five have the same type and length; the order is left,
   right, top, bottom, ends. */
typedef struct KXBeamSegmentAttributes {
    char id[KX_ID_SIZE];
    KXStructureRef structure;
    int32_t beam_type;
    char left_building_material[KX_ID_SIZE];
    char right_building_material[KX_ID_SIZE];
    char top_building_material[KX_ID_SIZE];
    char bottom_building_material[KX_ID_SIZE];
    char ends_building_material[KX_ID_SIZE];
} KXBeamSegmentAttributes;

typedef struct KXBeamAttributes {
    char pen[KX_ID_SIZE];
    char line[KX_ID_SIZE];
    char ref_pen[KX_ID_SIZE];
    char ref_line[KX_ID_SIZE];
    /* Four ids of 40 bytes put the link at 160, which is a multiple of 8, so no padding comes
       before it. A further id keeps that alignment, but a single extra integer would open a gap of
       four bytes. */
    KXSegmentList* segments_link;
} KXBeamAttributes;

/* The quantities of a beam segment, as the leading fields of the beam's. */
#define KX_BEAM_SEGMENT_QUANTITY_FIELDS \
    KXGrossNet volume; \
    KXRange length; \
    double top_surface; \
    double bottom_surface; \
    double left_surface; \
    double right_surface; \
    double ends_surface;

/* A pair, a range and five doubles: 16 + 16 + 40 = 72 bytes. Volume is a gross and net pair while
   the five surfaces are single values, unlike the column's surfaces, which are pairs. */
typedef struct KXBeamSegmentQuantity {
    KX_BEAM_SEGMENT_QUANTITY_FIELDS
} KXBeamSegmentQuantity;

/* Built like KXColumnQuantities, with the shared fields first and the links behind them, at 72 and
   80. There is no perimeter in between, so the links cannot be found at a common distance from the
   shared part. */
typedef struct KXBeamQuantities {
    KX_BEAM_SEGMENT_QUANTITY_FIELDS
    KXSegmentList* segments_link;
    KXLayerList* layers_link;
} KXBeamQuantities;

/* The attributes every opening kind shares, as the leading fields of its record. */
#define KX_OPENING_ATTRIBUTE_FIELDS \
    char pen[KX_ID_SIZE]; \
    char material[KX_ID_SIZE]; \
    double width; \
    double height; \
    char object[KX_LONG_ID_SIZE]; \
    char object_type[KX_LONG_ID_SIZE]; \
    char parent[KX_ID_SIZE]; \
    char label[KX_ID_SIZE]; \
    char name[KX_LONG_ID_SIZE]; \
    KXParameters* parameters_link;

/* Just the shared fields, 424 bytes. Its last field, the link at 416, ends on a multiple of 8, so
   the fields that doors and skylights add start at 424 without a gap. */
typedef struct KXOpeningAttributes {
    KX_OPENING_ATTRIBUTE_FIELDS
} KXOpeningAttributes;

/* Doors and windows: one layout for each of the three parts. */
typedef struct KXDoorAttributes {
    /* The door's flag follows the shared fields at 424 and takes one byte; padding to the
       alignment of 8 makes the record 432 bytes. Windows have no rows of their own in the tables,
       as they use this type. */
    KX_OPENING_ATTRIBUTE_FIELDS
    bool has_reveal;
} KXDoorAttributes;

/* fix_point: 0 begin, 1 center, 2 end. */
#define KX_DOOR_PLACEMENT_FIELDS \
    double lower; \
    int32_t fix_point; \
    double location; \
    double direction_x; \
    double direction_y; \
    double reveal_offset; \
    bool direction_z_as_wall;

/* fix_point takes four bytes at 8, and location needs an offset that is a multiple of 8, so bytes
   12 to 15 are a gap. The flag at 48 ends the fields at 49, and the size is rounded up to 56. */
typedef struct KXDoorPlacement {
    KX_DOOR_PLACEMENT_FIELDS
} KXDoorPlacement;

/* Quantities of doors, windows and openings. */
typedef struct KXDoorQuantities {
    /* Two pairs, four sizes and two sets of levels, 32 + 64 + 48 = 144 bytes, then the link. The
       four sizes are of one type, so mind their order: reveal, opposite, nominal reveal, nominal
       opposite. */
    KXGrossNet surface;
    KXGrossNet volume;
    KXSizePair reveal;
    KXSizePair opposite;
    KXSizePair nominal_reveal;
    KXSizePair nominal_opposite;
    KXOpeningLevels sill_height;
    KXOpeningLevels head_height;
    KXLayerList* layers_link;
} KXDoorQuantities;

/* shape_type: 0 rectangular, 1 circular, 2 polygon. */
typedef struct KXOpeningPlacement {
    /* Expanding the macro matters for the layout. shape_type lands at 52, in the bytes that are
       tail padding in KXDoorPlacement. Were a KXDoorPlacement embedded as a member instead, its 56
       bytes would push shape_type to 56 and the offset check would fail. */
    KX_DOOR_PLACEMENT_FIELDS
    int32_t shape_type;
    /* One byte at 56, just past the size of a door placement, so a buffer made for KXDoorPlacement
       is too small for this record even though the first fields agree. Padding brings it to 64
       bytes. */
    bool vertical;
} KXOpeningPlacement;

/* Shared opening fields plus two doubles at 424 and 432, 440 bytes. At 424 a door has its one-byte
   flag, so the kind of opening has to be known before the bytes behind the shared part are read. */
typedef struct KXSkylightAttributes {
    KX_OPENING_ATTRIBUTE_FIELDS
    double azimuth_angle;
    double elevation_angle;
} KXSkylightAttributes;

/* A layout of its own, unlike KXDoorQuantities, which serves doors, windows and openings. Surface
   and volume are single doubles here, not pairs. */
typedef struct KXSkylightQuantities {
    double width;
    double height;
    double surface;
    double volume;
    /* One double, while the sill_height of KXDoorQuantities is a KXOpeningLevels with three. The
       field after it is called header_height here and head_height there. */
    double sill_height;
    double header_height;
    KXLayerList* layers_link;
} KXSkylightQuantities;

/* The attributes objects and lamps share, as the leading fields of their records. */
#define KX_OBJECT_ATTRIBUTE_FIELDS \
    char material[KX_ID_SIZE]; \
    char pen[KX_ID_SIZE]; \
    char line[KX_ID_SIZE]; \
    char object[KX_LONG_ID_SIZE]; \
    char object_type[KX_LONG_ID_SIZE]; \
    char document_name[256]; \
    KXBool3 is_placeable; \
    KXBool3 is_template; \
    KXBool3 missing_definition; \
    KXParameters* parameters_link;

/* The shared fields take 560 bytes. The three flags end at 548 and the link needs a multiple of 8,
   so four bytes of padding put it at 552. The document name has 256 bytes, much more than a long
   id, and holds 255 bytes of text before its zero. */
typedef struct KXObjectAttributes {
    KX_OBJECT_ATTRIBUTE_FIELDS
} KXObjectAttributes;

/* Position and offset are two embedded points, 0 to 23 and 24 to 47, with the angle behind them at
   48. */
typedef struct KXObjectPlacement {
    KXPoint3D position;
    KXPoint3D offset;
    double angle;
    /* The two flags share the start of one 8-byte slot, at 56 and 57. Bytes 58 to 63 are a gap, as
       x_ratio has to start at 64. Turning a flag into a KXBool3 would shift its neighbour without
       changing the record's size. */
    bool fixed_angle;
    bool reflected;
    /* The two ratios are marked Plain, so a record cleared to zero brings ratios of 0 into a Set,
       not 1. Start from the values read from the library when only the position is to change. */
    double x_ratio;
    double y_ratio;
    /* The last field here, at 80, whereas the wall placement and KXLinkedPlacement have their link
       at 0. Code that handles several kinds has to go through the field's name and cannot take the
       link from the start of the record. */
    KXPlacementRelations* placement_link;
} KXObjectPlacement;

/* Quantities of objects and lamps. */
typedef struct KXObjectQuantities {
    /* Surface comes before volume, the reverse of KXLayerQuantity. Both are doubles, so a mix-up
       by position goes unnoticed by the compiler. */
    double surface;
    double volume;
    KXLayerList* layers_link;
} KXObjectQuantities;

/* An object's 560 bytes followed by three doubles, 584 in total. The lamp's placement is not the
   object's, though: the tables pair TLampPlacement with KXLinkedPlacement. */
typedef struct KXLampAttributes {
    KX_OBJECT_ATTRIBUTE_FIELDS
    double red;
    double green;
    double blue;
} KXLampAttributes;

/* The ids stand in two groups around five doubles, which run from 200 to 239. The 200 bytes in
   front are a multiple of 8, so the doubles need no padding before them. Only name is a long id. */
typedef struct KXZoneAttributes {
    char pen[KX_ID_SIZE];
    char name[KX_LONG_ID_SIZE];
    char room_nr[KX_ID_SIZE];
    char zone_category[KX_ID_SIZE];
    double room_base_level;
    double room_height;
    double room_top_offset;
    double room_floor_thickness;
    double reduce_percent;
    char material[KX_ID_SIZE];
    char floor_pen[KX_ID_SIZE];
    char floor_bg_pen[KX_ID_SIZE];
    char floor_fill[KX_ID_SIZE];
    char floor_contour_pen[KX_ID_SIZE];
    char floor_contour_line[KX_ID_SIZE];
    char stamp[KX_ID_SIZE];
    /* The seven ids from material on take 240 to 519, so the flag is at 520 and seven bytes of
       padding make the record 528 bytes. */
    bool is_manual;
} KXZoneAttributes;

/* The head of a zone placement: its lists stay in the library, reached through
 * self_link with the ZonePlacement_ appends. */
typedef struct KXZonePlacement {
    /* Kind Link in the offset table, so a Set ignores what the host wrote here. The address leads
       into the library's own record, which means the host needs a placement obtained from the
       library before it can append anything; a record the host has only cleared has no lists. */
    KXZonePlacementLists* self_link;
    double pos_x;
    double pos_y;
    /* The capital P is part of the name in both columns of the table, beside pos_x and pos_y
       written in lower case. The names are passed to offsetof, so the spelling has to match
       exactly. */
    double refPos_x;
    double refPos_y;
} KXZonePlacement;

/* The edge at 40 ends at 44, and four bytes of padding put a at 48 and b at 56. A GUID written
   with hyphens has 36 characters, so it fits the id together with its zero. */
typedef struct KXZoneWallPart {
    char guid[KX_ID_SIZE];
    int32_t edge;
    double a;
    double b;
} KXZoneWallPart;

/* Not a shortened KXZoneWallPart: without the edge, a moves from 48 to 40 and the size drops from
   64 to 56. An array of one type must not be walked with the stride of the other. */
typedef struct KXZoneBeamPart {
    char guid[KX_ID_SIZE];
    double a;
    double b;
} KXZoneBeamPart;

/* Doubles except for the two corner counts, 112 bytes without padding. It is one of the few
   quantity records that has no link, so copying it carries everything it describes. */
typedef struct KXZoneQuantities {
    double gross_area;
    double gross_perimeter;
    double holes_perimeter;
    double walls_perimeter;
    /* The two counts share one 8-byte slot, at 32 and 36, so walls_surface follows at 40 without a
       gap. Removing one of them would leave the size at 112 and show up only in the offset of the
       other. */
    int32_t total_corners;
    int32_t concave_corners;
    double walls_surface;
    double doors_width;
    double doors_surface;
    double windows_width;
    double windows_surface;
    double net_area;
    double net_perimeter;
    double volume;
    double calculated_area;
} KXZoneQuantities;

/* One object parameter. kind: 1 number, 2 string, 4 boolean, plus 256 for an
 * array. value: the number, the index of the string, or the array's two
 * dimensions; start: the first value of an array. */
typedef struct KXParameterDimensions {
    /* Two integers laid over the eight bytes of the union's number. For an array of 3 by 2 they
       hold 3 and 2; read as a double the same bytes give a meaningless value, so test the kind for
       the array flag first. */
    int32_t first;
    int32_t second;
} KXParameterDimensions;
/* The kind in the record around it says which member is in use. In C++ reading a member other than
   the one last written is undefined. Writing stringIndex sets four of the eight bytes while a copy
   of the value takes all eight, so clear the record before filling it to avoid passing on
   leftovers. */
typedef union KXParameterValue {
    double number;
    int32_t stringIndex;
    KXParameterDimensions dimensions;
} KXParameterValue;
/* The union contains a double and so needs 8-byte alignment: kind ends at 44, the value starts at
   48, and start at 56 is followed by four bytes of padding, 64 in total. */
typedef struct KXParameterRecord {
    char name[KX_ID_SIZE];
    /* The array flag is added to the type of the elements, so an array of strings is 256 + 2 =
       258. Take it apart with 258 & 256, which is not zero for an array, and 258 & 255, which
       gives 2. Comparing the kind with 2 directly finds single strings and misses arrays of them. */
    int32_t kind;
    KXParameterValue value;
    /* Meant for arrays, where the value is taken up by the dimensions and so has no room to say
       where the elements are. */
    int32_t start;
} KXParameterRecord;

/* How an element follows its parent. positionMode: 0 none, 1 cartesian, 2 plane. */
typedef struct KXElementSynchronisation {
    /* Two ids name the pair, the element that follows and then its parent. Both are the same type,
       so an exchanged pair compiles and reverses the dependency. */
    char elementId[KX_ID_SIZE];
    char parent[KX_ID_SIZE];
    double positionOrigin;
    double headingOffset;
    double inclinationOffset;
    /* The embedded point runs from 104 to 127 and the mode follows at 128. */
    KXPoint3D positionOffset;
    int32_t positionMode;
    /* Five flags in a row take 132 to 136. The next field is an integer that needs a multiple of
       4, so it starts at 140, behind a gap of three bytes. A sixth flag could be put in that gap
       without moving anything, but it still needs its row in the table. */
    bool syncHeading;
    bool syncInclination;
    bool syncFloor;
    bool syncParentMirror;
    bool flippedMirror;
    int32_t positionReference;
    /* Three more flags at 144 to 146, after which positionOriginZ has to wait until 152. The
       fields are not sorted by size; regrouping them to save the gaps would break the layout
       shared with the library. */
    bool syncExistence;
    bool syncLength;
    bool syncHeight;
    double positionOriginZ;
    bool preserveType;
    /* Character arrays need no alignment, so this starts at the odd offset 161, right behind its
       flag, and runs to 240. The flag and the text are set separately: clearing preserveType does
       not empty the text. */
    char preservedType[KX_LONG_ID_SIZE];
    bool applies;
    /* The two parameter names lie back to back at 242 and 322, directly behind the applies flag at
       241. Each holds up to 79 bytes of UTF-8, as the table treats them as ids. */
    char syncLengthParam[KX_LONG_ID_SIZE];
    char syncHeightParam[KX_LONG_ID_SIZE];
    /* One byte at 402. The fields end at 403 and the size is rounded up to 408 for the doubles in
       the record. */
    bool syncTopTexture;
} KXElementSynchronisation;

/* A language, UTF-16, packed. Each text ends with a zero inside its field: a
 * longer text is cut at a whole character. code: the two-letter code;
 * full_code: language and region ("cs-CZ"). */
#pragma pack(push, 1)
typedef struct KXLanguage {
    /* Two letters and the zero. The length counts UTF-16 units, not bytes, so the field takes 6
       bytes and full_code starts at 6. */
    char16_t code[3];
    /* Room for five units and the zero, exactly what "cs-CZ" needs. A tag with a longer language
       or script part does not fit and arrives cut, so do not rely on this field to tell such
       languages apart. */
    char16_t full_code[6];
    /* At most 63 units of text. A character outside the basic plane takes two units: if one would
       start at the last usable unit it is left out whole, and the text ends after 62 units instead
       of with half a pair. */
    char16_t display_name[64];
    int32_t windows_id;
    /* Starts at 150 and takes 64 bytes, which ends the record at 214. With a packing of 1 nothing
       is added at the end, so in an array the next record begins right there. */
    char16_t osx_id[32];
} KXLanguage;
#pragma pack(pop)

#ifdef __cplusplus
}
#endif

/* The layouts. Sizes: X(host record, library type, size). The library type is
 * what the record mirrors; the language record is filled field by field and has
 * none. */
#define KX_FLAT_RECORD_SIZES(X) \
    X(KXPoint3D, Point3DKX, 24) \
    X(KXBox, AABB, 56) \
    X(KXGrossNet, TGrossNet, 16) \
    X(KXRange, TRange, 16) \
    X(KXStructureRef, TStructureRef, 44) \
    X(KXSizePair, TSizePair, 16) \
    X(KXOpeningLevels, TOpeningLevels, 24) \
    X(KXElementHeader, TElementInfoHeader, 336) \
    X(KXPlacementRelation, TPlacementRelation, 44) \
    X(KXLayerQuantity, TLayerQuantity, 64) \
    X(KXWallAttributes, TWallAttributes, 216) \
    X(KXWallPlacement, TWallPlacement, 120) \
    X(KXWallQuantities, TWallQuantities, 136) \
    X(KXLinkedPlacement, TSlabPlacement, 8) \
    X(KXLinkedPlacement, TRoofPlacement, 8) \
    X(KXLinkedPlacement, TShellPlacement, 8) \
    X(KXLinkedPlacement, TColumnPlacement, 8) \
    X(KXLinkedPlacement, TBeamPlacement, 8) \
    X(KXLinkedPlacement, TLampPlacement, 8) \
    X(KXSlabAttributes, TSlabAttributes, 284) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, 104) \
    X(KXShellAttributes, TShellAttributes, 208) \
    X(KXShellAttributes, TRoofAttributes, 208) \
    X(KXColumnSegmentAttributes, TColumnSegmentAttributes, 168) \
    X(KXColumnAttributes, TColumnAttributes, 88) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, 152) \
    X(KXColumnQuantities, TColumnQuantities, 176) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, 288) \
    X(KXBeamAttributes, TBeamAttributes, 168) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, 72) \
    X(KXBeamQuantities, TBeamQuantities, 88) \
    X(KXOpeningAttributes, TOpeningAttributes, 424) \
    X(KXDoorAttributes, TDoorAttributes, 432) \
    X(KXDoorPlacement, TDoorPlacement, 56) \
    X(KXDoorQuantities, TDoorQuantities, 152) \
    X(KXOpeningPlacement, TOpeningPlacement, 64) \
    X(KXSkylightAttributes, TSkylightAttributes, 440) \
    X(KXSkylightQuantities, TSkylightQuantities, 56) \
    X(KXObjectAttributes, TObjectAttributes, 560) \
    X(KXObjectPlacement, TObjectPlacement, 88) \
    X(KXObjectQuantities, TObjectQuantities, 24) \
    X(KXLampAttributes, TLampAttributes, 584) \
    X(KXZoneAttributes, TZoneAttributes, 528) \
    X(KXZoneWallPart, TZoneWallPart, 64) \
    X(KXZoneBeamPart, TZoneBeamPart, 56) \
    X(KXZoneQuantities, TZoneQuantities, 112) \
    X(KXParameterRecord, TParameterRecord, 64) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, 408)

/* Offsets: X(host record, library type, field, library field, offset, kind).
 * kind says what a Set does with the host's bytes: Plain copies them, Id and
 * Structure end the id with a zero, Bool keeps only 0 or 1, Link keeps the
 * record's own address and Kept the record's own value. */
#define KX_FLAT_RECORD_OFFSETS(X) \
    X(KXPoint3D, Point3DKX, x, x, 0, Plain) \
    X(KXPoint3D, Point3DKX, y, y, 8, Plain) \
    X(KXPoint3D, Point3DKX, z, z, 16, Plain) \
    X(KXBox, AABB, minX, minX, 0, Plain) \
    X(KXBox, AABB, minY, minY, 8, Plain) \
    X(KXBox, AABB, minZ, minZ, 16, Plain) \
    X(KXBox, AABB, maxX, maxX, 24, Plain) \
    X(KXBox, AABB, maxY, maxY, 32, Plain) \
    X(KXBox, AABB, maxZ, maxZ, 40, Plain) \
    X(KXBox, AABB, extra, extra, 48, Plain) \
    X(KXGrossNet, TGrossNet, net, net, 0, Plain) \
    X(KXGrossNet, TGrossNet, gross, gross, 8, Plain) \
    X(KXRange, TRange, min, min, 0, Plain) \
    X(KXRange, TRange, max, max, 8, Plain) \
    X(KXStructureRef, TStructureRef, structure_type, structure_type, 0, Plain) \
    X(KXStructureRef, TStructureRef, id, id, 4, Id) \
    X(KXSizePair, TSizePair, height, height, 0, Plain) \
    X(KXSizePair, TSizePair, width, width, 8, Plain) \
    X(KXOpeningLevels, TOpeningLevels, nominal, nominal, 0, Plain) \
    X(KXOpeningLevels, TOpeningLevels, reveal, reveal, 8, Plain) \
    X(KXOpeningLevels, TOpeningLevels, opposite, opposite, 16, Plain) \
    X(KXElementHeader, TElementInfoHeader, id, id, 0, Id) \
    X(KXElementHeader, TElementInfoHeader, type, type, 40, Kept) \
    X(KXElementHeader, TElementInfoHeader, group, group, 44, Id) \
    X(KXElementHeader, TElementInfoHeader, hotlink, hotlink, 84, Id) \
    X(KXElementHeader, TElementInfoHeader, floor, floor, 124, Plain) \
    X(KXElementHeader, TElementInfoHeader, layer, layer, 128, Plain) \
    X(KXElementHeader, TElementInfoHeader, renovation, renovation, 132, Plain) \
    X(KXElementHeader, TElementInfoHeader, renovation_filter, renovation_filter, 136, Id) \
    X(KXElementHeader, TElementInfoHeader, team_owner, team_owner, 176, Id) \
    X(KXElementHeader, TElementInfoHeader, team_lock, team_lock, 216, Id) \
    X(KXElementHeader, TElementInfoHeader, design_option, design_option, 256, Id) \
    X(KXPlacementRelation, TPlacementRelation, type, type, 0, Plain) \
    X(KXPlacementRelation, TPlacementRelation, id, id, 4, Id) \
    X(KXLayerQuantity, TLayerQuantity, volume, volume, 0, Plain) \
    X(KXLayerQuantity, TLayerQuantity, surface, surface, 8, Plain) \
    X(KXLayerQuantity, TLayerQuantity, building_material, building_material, 16, Id) \
    X(KXLayerQuantity, TLayerQuantity, component, component, 56, Plain) \
    X(KXWallAttributes, TWallAttributes, contour_pen, contour_pen, 0, Id) \
    X(KXWallAttributes, TWallAttributes, contour_line, contour_line, 40, Id) \
    X(KXWallAttributes, TWallAttributes, contour_pen_3d, contour_pen_3d, 80, Id) \
    X(KXWallAttributes, TWallAttributes, below_view_line, below_view_line, 120, Id) \
    X(KXWallAttributes, TWallAttributes, structure, structure, 160, Structure) \
    X(KXWallAttributes, TWallAttributes, wall_type, wall_type, 204, Plain) \
    X(KXWallAttributes, TWallAttributes, has_doors, has_doors, 208, Plain) \
    X(KXWallAttributes, TWallAttributes, has_windows, has_windows, 212, Plain) \
    X(KXWallPlacement, TWallPlacement, placement_link, placement_link, 0, Link) \
    X(KXWallPlacement, TWallPlacement, beg_x, beg_x, 8, Plain) \
    X(KXWallPlacement, TWallPlacement, beg_y, beg_y, 16, Plain) \
    X(KXWallPlacement, TWallPlacement, end_x, end_x, 24, Plain) \
    X(KXWallPlacement, TWallPlacement, end_y, end_y, 32, Plain) \
    X(KXWallPlacement, TWallPlacement, height, height, 40, Plain) \
    X(KXWallPlacement, TWallPlacement, offset_from_outside, offset_from_outside, 48, Plain) \
    X(KXWallPlacement, TWallPlacement, offset, offset, 56, Plain) \
    X(KXWallPlacement, TWallPlacement, bottom_offset, bottom_offset, 64, Plain) \
    X(KXWallPlacement, TWallPlacement, top_offset, top_offset, 72, Plain) \
    X(KXWallPlacement, TWallPlacement, slant_alpha, slant_alpha, 80, Plain) \
    X(KXWallPlacement, TWallPlacement, slant_beta, slant_beta, 88, Plain) \
    X(KXWallPlacement, TWallPlacement, thickness, thickness, 96, Plain) \
    X(KXWallPlacement, TWallPlacement, thicknes_end, thicknes_end, 104, Plain) \
    X(KXWallPlacement, TWallPlacement, mirrored, mirrored, 112, Plain) \
    X(KXWallQuantities, TWallQuantities, volume, volume, 0, Plain) \
    X(KXWallQuantities, TWallQuantities, perimeter, perimeter, 16, Plain) \
    X(KXWallQuantities, TWallQuantities, area, area, 24, Plain) \
    X(KXWallQuantities, TWallQuantities, length, length, 32, Plain) \
    X(KXWallQuantities, TWallQuantities, height, height, 48, Plain) \
    X(KXWallQuantities, TWallQuantities, thickness, thickness, 64, Plain) \
    X(KXWallQuantities, TWallQuantities, interior_surface, interior_surface, 80, Plain) \
    X(KXWallQuantities, TWallQuantities, exterior_surface, exterior_surface, 96, Plain) \
    X(KXWallQuantities, TWallQuantities, edge_surface, edge_surface, 112, Plain) \
    X(KXWallQuantities, TWallQuantities, min_opening_size, min_opening_size, 120, Plain) \
    X(KXWallQuantities, TWallQuantities, layers_link, layers_link, 128, Link) \
    X(KXLinkedPlacement, TSlabPlacement, placement_link, placement_link, 0, Link) \
    X(KXLinkedPlacement, TRoofPlacement, placement_link, placement_link, 0, Link) \
    X(KXLinkedPlacement, TShellPlacement, placement_link, placement_link, 0, Link) \
    X(KXLinkedPlacement, TColumnPlacement, placement_link, placement_link, 0, Link) \
    X(KXLinkedPlacement, TBeamPlacement, placement_link, placement_link, 0, Link) \
    X(KXLinkedPlacement, TLampPlacement, placement_link, placement_link, 0, Link) \
    X(KXSlabAttributes, TSlabAttributes, contour_pen, contour_pen, 0, Id) \
    X(KXSlabAttributes, TSlabAttributes, contour_line, contour_line, 40, Id) \
    X(KXSlabAttributes, TSlabAttributes, contour_section_pen, contour_section_pen, 80, Id) \
    X(KXSlabAttributes, TSlabAttributes, floor_fill_pen, floor_fill_pen, 120, Id) \
    X(KXSlabAttributes, TSlabAttributes, floor_fill_bg_pen, floor_fill_bg_pen, 160, Id) \
    X(KXSlabAttributes, TSlabAttributes, floor_fill, floor_fill, 200, Id) \
    X(KXSlabAttributes, TSlabAttributes, structure, structure, 240, Structure) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, volume, volume, 0, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, perimeter, perimeter, 16, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, area, area, 24, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, thickness, thickness, 32, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, interior_surface, interior_surface, 40, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, exterior_surface, exterior_surface, 56, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, edge_surface, edge_surface, 72, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, min_opening_size, min_opening_size, 88, Plain) \
    X(KXHorizontalQuantities, THorizontalStructureQuantities, layers_link, layers_link, 96, Link) \
    X(KXShellAttributes, TShellAttributes, pen, pen, 0, Id) \
    X(KXShellAttributes, TShellAttributes, line, line, 40, Id) \
    X(KXShellAttributes, TShellAttributes, contour_pen, contour_pen, 80, Id) \
    X(KXShellAttributes, TShellAttributes, contour_line, contour_line, 120, Id) \
    X(KXShellAttributes, TShellAttributes, structure, structure, 160, Structure) \
    X(KXShellAttributes, TShellAttributes, shell_type, shell_type, 204, Plain) \
    X(KXShellAttributes, TRoofAttributes, pen, pen, 0, Id) \
    X(KXShellAttributes, TRoofAttributes, line, line, 40, Id) \
    X(KXShellAttributes, TRoofAttributes, contour_pen, contour_pen, 80, Id) \
    X(KXShellAttributes, TRoofAttributes, contour_line, contour_line, 120, Id) \
    X(KXShellAttributes, TRoofAttributes, structure, structure, 160, Structure) \
    X(KXShellAttributes, TRoofAttributes, shell_type, roof_type, 204, Plain) \
    X(KXColumnSegmentAttributes, TColumnSegmentAttributes, id, id, 0, Id) \
    X(KXColumnSegmentAttributes, TColumnSegmentAttributes, structure, structure, 40, Structure) \
    X(KXColumnSegmentAttributes, TColumnSegmentAttributes, column_type, column_type, 84, Plain) \
    X(KXColumnSegmentAttributes, TColumnSegmentAttributes, ends_material, ends_material, 88, Id) \
    X(KXColumnSegmentAttributes, TColumnSegmentAttributes, veneer_building_material, veneer_building_material, 128, Id) \
    X(KXColumnAttributes, TColumnAttributes, core_pen, core_pen, 0, Id) \
    X(KXColumnAttributes, TColumnAttributes, veneer_line_pen, veneer_line_pen, 40, Id) \
    X(KXColumnAttributes, TColumnAttributes, segments_link, segments_link, 80, Link) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, core_volume, core_volume, 0, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, core_surface, core_surface, 16, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, core_top_surface, core_top_surface, 32, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, core_bottom_surface, core_bottom_surface, 48, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, veneer_volume, veneer_volume, 64, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, veneer_surface, veneer_surface, 80, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, veneer_top_surface, veneer_top_surface, 96, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, veneer_bottom_surface, veneer_bottom_surface, 112, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, area, area, 128, Plain) \
    X(KXColumnSegmentQuantity, TColumnSegmentQuantity, extent, extent, 136, Plain) \
    X(KXColumnQuantities, TColumnQuantities, core_volume, core_volume, 0, Plain) \
    X(KXColumnQuantities, TColumnQuantities, core_surface, core_surface, 16, Plain) \
    X(KXColumnQuantities, TColumnQuantities, core_top_surface, core_top_surface, 32, Plain) \
    X(KXColumnQuantities, TColumnQuantities, core_bottom_surface, core_bottom_surface, 48, Plain) \
    X(KXColumnQuantities, TColumnQuantities, veneer_volume, veneer_volume, 64, Plain) \
    X(KXColumnQuantities, TColumnQuantities, veneer_surface, veneer_surface, 80, Plain) \
    X(KXColumnQuantities, TColumnQuantities, veneer_top_surface, veneer_top_surface, 96, Plain) \
    X(KXColumnQuantities, TColumnQuantities, veneer_bottom_surface, veneer_bottom_surface, 112, Plain) \
    X(KXColumnQuantities, TColumnQuantities, area, area, 128, Plain) \
    X(KXColumnQuantities, TColumnQuantities, extent, extent, 136, Plain) \
    X(KXColumnQuantities, TColumnQuantities, perimeter, perimeter, 152, Plain) \
    X(KXColumnQuantities, TColumnQuantities, segments_link, segments_link, 160, Link) \
    X(KXColumnQuantities, TColumnQuantities, layers_link, layers_link, 168, Link) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, id, id, 0, Id) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, structure, structure, 40, Structure) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, beam_type, beam_type, 84, Plain) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, left_building_material, left_building_material, 88, Id) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, right_building_material, right_building_material, 128, Id) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, top_building_material, top_building_material, 168, Id) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, bottom_building_material, bottom_building_material, 208, Id) \
    X(KXBeamSegmentAttributes, TBeamSegmentAttributes, ends_building_material, ends_building_material, 248, Id) \
    X(KXBeamAttributes, TBeamAttributes, pen, pen, 0, Id) \
    X(KXBeamAttributes, TBeamAttributes, line, line, 40, Id) \
    X(KXBeamAttributes, TBeamAttributes, ref_pen, ref_pen, 80, Id) \
    X(KXBeamAttributes, TBeamAttributes, ref_line, ref_line, 120, Id) \
    X(KXBeamAttributes, TBeamAttributes, segments_link, segments_link, 160, Link) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, volume, volume, 0, Plain) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, length, length, 16, Plain) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, top_surface, top_surface, 32, Plain) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, bottom_surface, bottom_surface, 40, Plain) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, left_surface, left_surface, 48, Plain) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, right_surface, right_surface, 56, Plain) \
    X(KXBeamSegmentQuantity, TBeamSegmentQuantity, ends_surface, ends_surface, 64, Plain) \
    X(KXBeamQuantities, TBeamQuantities, volume, volume, 0, Plain) \
    X(KXBeamQuantities, TBeamQuantities, length, length, 16, Plain) \
    X(KXBeamQuantities, TBeamQuantities, top_surface, top_surface, 32, Plain) \
    X(KXBeamQuantities, TBeamQuantities, bottom_surface, bottom_surface, 40, Plain) \
    X(KXBeamQuantities, TBeamQuantities, left_surface, left_surface, 48, Plain) \
    X(KXBeamQuantities, TBeamQuantities, right_surface, right_surface, 56, Plain) \
    X(KXBeamQuantities, TBeamQuantities, ends_surface, ends_surface, 64, Plain) \
    X(KXBeamQuantities, TBeamQuantities, segments_link, segments_link, 72, Link) \
    X(KXBeamQuantities, TBeamQuantities, layers_link, layers_link, 80, Link) \
    X(KXOpeningAttributes, TOpeningAttributes, pen, pen, 0, Id) \
    X(KXOpeningAttributes, TOpeningAttributes, material, material, 40, Id) \
    X(KXOpeningAttributes, TOpeningAttributes, width, width, 80, Plain) \
    X(KXOpeningAttributes, TOpeningAttributes, height, height, 88, Plain) \
    X(KXOpeningAttributes, TOpeningAttributes, object, object, 96, Id) \
    X(KXOpeningAttributes, TOpeningAttributes, object_type, object_type, 176, Id) \
    X(KXOpeningAttributes, TOpeningAttributes, parent, parent, 256, Id) \
    X(KXOpeningAttributes, TOpeningAttributes, label, label, 296, Id) \
    X(KXOpeningAttributes, TOpeningAttributes, name, name, 336, Id) \
    X(KXOpeningAttributes, TOpeningAttributes, parameters_link, parameters_link, 416, Link) \
    X(KXDoorAttributes, TDoorAttributes, pen, pen, 0, Id) \
    X(KXDoorAttributes, TDoorAttributes, material, material, 40, Id) \
    X(KXDoorAttributes, TDoorAttributes, width, width, 80, Plain) \
    X(KXDoorAttributes, TDoorAttributes, height, height, 88, Plain) \
    X(KXDoorAttributes, TDoorAttributes, object, object, 96, Id) \
    X(KXDoorAttributes, TDoorAttributes, object_type, object_type, 176, Id) \
    X(KXDoorAttributes, TDoorAttributes, parent, parent, 256, Id) \
    X(KXDoorAttributes, TDoorAttributes, label, label, 296, Id) \
    X(KXDoorAttributes, TDoorAttributes, name, name, 336, Id) \
    X(KXDoorAttributes, TDoorAttributes, parameters_link, parameters_link, 416, Link) \
    X(KXDoorAttributes, TDoorAttributes, has_reveal, has_reveal, 424, Plain) \
    X(KXDoorPlacement, TDoorPlacement, lower, lower, 0, Plain) \
    X(KXDoorPlacement, TDoorPlacement, fix_point, fix_point, 8, Plain) \
    X(KXDoorPlacement, TDoorPlacement, location, location, 16, Plain) \
    X(KXDoorPlacement, TDoorPlacement, direction_x, direction_x, 24, Plain) \
    X(KXDoorPlacement, TDoorPlacement, direction_y, direction_y, 32, Plain) \
    X(KXDoorPlacement, TDoorPlacement, reveal_offset, reveal_offset, 40, Plain) \
    X(KXDoorPlacement, TDoorPlacement, direction_z_as_wall, direction_z_as_wall, 48, Plain) \
    X(KXDoorQuantities, TDoorQuantities, surface, surface, 0, Plain) \
    X(KXDoorQuantities, TDoorQuantities, volume, volume, 16, Plain) \
    X(KXDoorQuantities, TDoorQuantities, reveal, reveal, 32, Plain) \
    X(KXDoorQuantities, TDoorQuantities, opposite, opposite, 48, Plain) \
    X(KXDoorQuantities, TDoorQuantities, nominal_reveal, nominal_reveal, 64, Plain) \
    X(KXDoorQuantities, TDoorQuantities, nominal_opposite, nominal_opposite, 80, Plain) \
    X(KXDoorQuantities, TDoorQuantities, sill_height, sill_height, 96, Plain) \
    X(KXDoorQuantities, TDoorQuantities, head_height, head_height, 120, Plain) \
    X(KXDoorQuantities, TDoorQuantities, layers_link, layers_link, 144, Link) \
    X(KXOpeningPlacement, TOpeningPlacement, lower, lower, 0, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, fix_point, fix_point, 8, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, location, location, 16, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, direction_x, direction_x, 24, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, direction_y, direction_y, 32, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, reveal_offset, reveal_offset, 40, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, direction_z_as_wall, direction_z_as_wall, 48, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, shape_type, shape_type, 52, Plain) \
    X(KXOpeningPlacement, TOpeningPlacement, vertical, vertical, 56, Plain) \
    X(KXSkylightAttributes, TSkylightAttributes, pen, pen, 0, Id) \
    X(KXSkylightAttributes, TSkylightAttributes, material, material, 40, Id) \
    X(KXSkylightAttributes, TSkylightAttributes, width, width, 80, Plain) \
    X(KXSkylightAttributes, TSkylightAttributes, height, height, 88, Plain) \
    X(KXSkylightAttributes, TSkylightAttributes, object, object, 96, Id) \
    X(KXSkylightAttributes, TSkylightAttributes, object_type, object_type, 176, Id) \
    X(KXSkylightAttributes, TSkylightAttributes, parent, parent, 256, Id) \
    X(KXSkylightAttributes, TSkylightAttributes, label, label, 296, Id) \
    X(KXSkylightAttributes, TSkylightAttributes, name, name, 336, Id) \
    X(KXSkylightAttributes, TSkylightAttributes, parameters_link, parameters_link, 416, Link) \
    X(KXSkylightAttributes, TSkylightAttributes, azimuth_angle, azimuth_angle, 424, Plain) \
    X(KXSkylightAttributes, TSkylightAttributes, elevation_angle, elevation_angle, 432, Plain) \
    X(KXSkylightQuantities, TSkylightQuantities, width, width, 0, Plain) \
    X(KXSkylightQuantities, TSkylightQuantities, height, height, 8, Plain) \
    X(KXSkylightQuantities, TSkylightQuantities, surface, surface, 16, Plain) \
    X(KXSkylightQuantities, TSkylightQuantities, volume, volume, 24, Plain) \
    X(KXSkylightQuantities, TSkylightQuantities, sill_height, sill_height, 32, Plain) \
    X(KXSkylightQuantities, TSkylightQuantities, header_height, header_height, 40, Plain) \
    X(KXSkylightQuantities, TSkylightQuantities, layers_link, layers_link, 48, Link) \
    X(KXObjectAttributes, TObjectAttributes, material, material, 0, Id) \
    X(KXObjectAttributes, TObjectAttributes, pen, pen, 40, Id) \
    X(KXObjectAttributes, TObjectAttributes, line, line, 80, Id) \
    X(KXObjectAttributes, TObjectAttributes, object, object, 120, Id) \
    X(KXObjectAttributes, TObjectAttributes, object_type, object_type, 200, Id) \
    X(KXObjectAttributes, TObjectAttributes, document_name, document_name, 280, Id) \
    X(KXObjectAttributes, TObjectAttributes, is_placeable, is_placeable, 536, Plain) \
    X(KXObjectAttributes, TObjectAttributes, is_template, is_template, 540, Plain) \
    X(KXObjectAttributes, TObjectAttributes, missing_definition, missing_definition, 544, Plain) \
    X(KXObjectAttributes, TObjectAttributes, parameters_link, parameters_link, 552, Link) \
    X(KXObjectPlacement, TObjectPlacement, position, position, 0, Plain) \
    X(KXObjectPlacement, TObjectPlacement, offset, offset, 24, Plain) \
    X(KXObjectPlacement, TObjectPlacement, angle, angle, 48, Plain) \
    X(KXObjectPlacement, TObjectPlacement, fixed_angle, fixed_angle, 56, Plain) \
    X(KXObjectPlacement, TObjectPlacement, reflected, reflected, 57, Plain) \
    X(KXObjectPlacement, TObjectPlacement, x_ratio, x_ratio, 64, Plain) \
    X(KXObjectPlacement, TObjectPlacement, y_ratio, y_ratio, 72, Plain) \
    X(KXObjectPlacement, TObjectPlacement, placement_link, placement_link, 80, Link) \
    X(KXObjectQuantities, TObjectQuantities, surface, surface, 0, Plain) \
    X(KXObjectQuantities, TObjectQuantities, volume, volume, 8, Plain) \
    X(KXObjectQuantities, TObjectQuantities, layers_link, layers_link, 16, Link) \
    X(KXLampAttributes, TLampAttributes, material, material, 0, Id) \
    X(KXLampAttributes, TLampAttributes, pen, pen, 40, Id) \
    X(KXLampAttributes, TLampAttributes, line, line, 80, Id) \
    X(KXLampAttributes, TLampAttributes, object, object, 120, Id) \
    X(KXLampAttributes, TLampAttributes, object_type, object_type, 200, Id) \
    X(KXLampAttributes, TLampAttributes, document_name, document_name, 280, Id) \
    X(KXLampAttributes, TLampAttributes, is_placeable, is_placeable, 536, Plain) \
    X(KXLampAttributes, TLampAttributes, is_template, is_template, 540, Plain) \
    X(KXLampAttributes, TLampAttributes, missing_definition, missing_definition, 544, Plain) \
    X(KXLampAttributes, TLampAttributes, parameters_link, parameters_link, 552, Link) \
    X(KXLampAttributes, TLampAttributes, red, red, 560, Plain) \
    X(KXLampAttributes, TLampAttributes, green, green, 568, Plain) \
    X(KXLampAttributes, TLampAttributes, blue, blue, 576, Plain) \
    X(KXZoneAttributes, TZoneAttributes, pen, pen, 0, Id) \
    X(KXZoneAttributes, TZoneAttributes, name, name, 40, Id) \
    X(KXZoneAttributes, TZoneAttributes, room_nr, room_nr, 120, Id) \
    X(KXZoneAttributes, TZoneAttributes, zone_category, zone_category, 160, Id) \
    X(KXZoneAttributes, TZoneAttributes, room_base_level, room_base_level, 200, Plain) \
    X(KXZoneAttributes, TZoneAttributes, room_height, room_height, 208, Plain) \
    X(KXZoneAttributes, TZoneAttributes, room_top_offset, room_top_offset, 216, Plain) \
    X(KXZoneAttributes, TZoneAttributes, room_floor_thickness, room_floor_thickness, 224, Plain) \
    X(KXZoneAttributes, TZoneAttributes, reduce_percent, reduce_percent, 232, Plain) \
    X(KXZoneAttributes, TZoneAttributes, material, material, 240, Id) \
    X(KXZoneAttributes, TZoneAttributes, floor_pen, floor_pen, 280, Id) \
    X(KXZoneAttributes, TZoneAttributes, floor_bg_pen, floor_bg_pen, 320, Id) \
    X(KXZoneAttributes, TZoneAttributes, floor_fill, floor_fill, 360, Id) \
    X(KXZoneAttributes, TZoneAttributes, floor_contour_pen, floor_contour_pen, 400, Id) \
    X(KXZoneAttributes, TZoneAttributes, floor_contour_line, floor_contour_line, 440, Id) \
    X(KXZoneAttributes, TZoneAttributes, stamp, stamp, 480, Id) \
    X(KXZoneAttributes, TZoneAttributes, is_manual, is_manual, 520, Plain) \
    X(KXZoneWallPart, TZoneWallPart, guid, guid, 0, Id) \
    X(KXZoneWallPart, TZoneWallPart, edge, edge, 40, Plain) \
    X(KXZoneWallPart, TZoneWallPart, a, a, 48, Plain) \
    X(KXZoneWallPart, TZoneWallPart, b, b, 56, Plain) \
    X(KXZoneBeamPart, TZoneBeamPart, guid, guid, 0, Id) \
    X(KXZoneBeamPart, TZoneBeamPart, a, a, 40, Plain) \
    X(KXZoneBeamPart, TZoneBeamPart, b, b, 48, Plain) \
    X(KXZoneQuantities, TZoneQuantities, gross_area, gross_area, 0, Plain) \
    X(KXZoneQuantities, TZoneQuantities, gross_perimeter, gross_perimeter, 8, Plain) \
    X(KXZoneQuantities, TZoneQuantities, holes_perimeter, holes_perimeter, 16, Plain) \
    X(KXZoneQuantities, TZoneQuantities, walls_perimeter, walls_perimeter, 24, Plain) \
    X(KXZoneQuantities, TZoneQuantities, total_corners, total_corners, 32, Plain) \
    X(KXZoneQuantities, TZoneQuantities, concave_corners, concave_corners, 36, Plain) \
    X(KXZoneQuantities, TZoneQuantities, walls_surface, walls_surface, 40, Plain) \
    X(KXZoneQuantities, TZoneQuantities, doors_width, doors_width, 48, Plain) \
    X(KXZoneQuantities, TZoneQuantities, doors_surface, doors_surface, 56, Plain) \
    X(KXZoneQuantities, TZoneQuantities, windows_width, windows_width, 64, Plain) \
    X(KXZoneQuantities, TZoneQuantities, windows_surface, windows_surface, 72, Plain) \
    X(KXZoneQuantities, TZoneQuantities, net_area, net_area, 80, Plain) \
    X(KXZoneQuantities, TZoneQuantities, net_perimeter, net_perimeter, 88, Plain) \
    X(KXZoneQuantities, TZoneQuantities, volume, volume, 96, Plain) \
    X(KXZoneQuantities, TZoneQuantities, calculated_area, calculated_area, 104, Plain) \
    X(KXParameterRecord, TParameterRecord, name, name, 0, Id) \
    X(KXParameterRecord, TParameterRecord, kind, kind, 40, Plain) \
    X(KXParameterRecord, TParameterRecord, value, value, 48, Plain) \
    X(KXParameterRecord, TParameterRecord, start, start, 56, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, elementId, elementId, 0, Id) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, parent, parent, 40, Id) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, positionOrigin, positionOrigin, 80, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, headingOffset, headingOffset, 88, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, inclinationOffset, inclinationOffset, 96, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, positionOffset, positionOffset, 104, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, positionMode, positionMode, 128, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncHeading, syncHeading, 132, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncInclination, syncInclination, 133, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncFloor, syncFloor, 134, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncParentMirror, syncParentMirror, 135, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, flippedMirror, flippedMirror, 136, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, positionReference, positionReference, 140, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncExistence, syncExistence, 144, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncLength, syncLength, 145, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncHeight, syncHeight, 146, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, positionOriginZ, positionOriginZ, 152, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, preserveType, preserveType, 160, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, preservedType, preservedType, 161, Id) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, applies, applies, 241, Plain) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncLengthParam, syncLengthParam, 242, Id) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncHeightParam, syncHeightParam, 322, Id) \
    X(KXElementSynchronisation, ElementSynchronisationInfo, syncTopTexture, syncTopTexture, 402, Plain) \
    X(KXZonePlacement, TZonePlacement, self_link, self_link, 0, Link) \
    X(KXZonePlacement, TZonePlacement, pos_x, pos_x, 8, Plain) \
    X(KXZonePlacement, TZonePlacement, pos_y, pos_y, 16, Plain) \
    X(KXZonePlacement, TZonePlacement, refPos_x, refPos_x, 24, Plain) \
    X(KXZonePlacement, TZonePlacement, refPos_y, refPos_y, 32, Plain)

/* Turns a row of the size table into one check of the host record; the Library argument is
   dropped, as its type is not known here. The row X(KXBox, AABB, 56) becomes an assertion that
   sizeof(KXBox) == 56 with the message "KXBox size". Another macro passed to the same table can
   use the Library argument, which is how one list serves both sides. */
#define KX_FLAT_CHECK_SIZE(Record, Library, size) KX_FLAT_RECORDS_STATIC_ASSERT(sizeof(Record) == size, #Record " size");
/* Takes the field by its name in the host record and ignores the library's name and the kind. For
   KXBox and extra the message reads "KXBox.extra", so a failed build names the field that moved.
   This catches what a size check cannot: two doubles swapped in a declaration leave the size as it
   was. */
#define KX_FLAT_CHECK_OFFSET(Record, Library, field, libraryField, offset, kind) \
    KX_FLAT_RECORDS_STATIC_ASSERT(offsetof(Record, field) == offset, #Record "." #field);
/* Each row brings its own semicolon, so none follows the expansion. KXLinkedPlacement and
   KXShellAttributes appear in several rows and are checked again for each, which is harmless, as
   repeated assertions are allowed. */
KX_FLAT_RECORD_SIZES(KX_FLAT_CHECK_SIZE)
KX_FLAT_RECORD_OFFSETS(KX_FLAT_CHECK_OFFSET)
KX_FLAT_RECORDS_STATIC_ASSERT(sizeof(KXZonePlacement) == 40, "KXZonePlacement size");
/* The table fixes where the value starts in KXParameterRecord, 48, but not how far it reaches, as
   padding could hide a change. This pins the union to the eight bytes of its double, so a larger
   member cannot be added unnoticed. */
KX_FLAT_RECORDS_STATIC_ASSERT(sizeof(KXParameterValue) == 8, "KXParameterValue size");
/* Also verifies that the packing took effect: with natural alignment windows_id would start at 148
   and the size would be rounded up to 216. It fails too on a compiler whose char16_t is wider than
   two bytes. */
KX_FLAT_RECORDS_STATIC_ASSERT(sizeof(KXLanguage) == 214, "KXLanguage size");
/* The language record has no library type to pair with and so no rows in the tables; its offsets
   are written out here. A change to one of its array lengths means adjusting the offsets of the
   fields behind it and the size above. */
KX_FLAT_RECORDS_STATIC_ASSERT(offsetof(KXLanguage, code) == 0, "KXLanguage.code");
KX_FLAT_RECORDS_STATIC_ASSERT(offsetof(KXLanguage, full_code) == 6, "KXLanguage.full_code");
/* 3 units and 6 units of two bytes each, 6 + 12 = 18. */
KX_FLAT_RECORDS_STATIC_ASSERT(offsetof(KXLanguage, display_name) == 18, "KXLanguage.display_name");
KX_FLAT_RECORDS_STATIC_ASSERT(offsetof(KXLanguage, windows_id) == 146, "KXLanguage.windows_id");
/* The integer takes four bytes from 146, so the last text starts at 150. Together with the size
   this fixes its length as well: 214 - 150 = 64 bytes, 32 units. */
KX_FLAT_RECORDS_STATIC_ASSERT(offsetof(KXLanguage, osx_id) == 150, "KXLanguage.osx_id");
#undef KX_FLAT_CHECK_SIZE
#undef KX_FLAT_CHECK_OFFSET

#endif
