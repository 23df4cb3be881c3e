#pragma once
// Small land-register exchange files for the parser and map writer tests: the
// usual block definitions and rows that build points, boundaries, parcels and
// buildings, joined with CR LF.
#include <string>
#include <vector>

namespace korvex::test::vfk {

inline std::string Lines(const std::vector<std::string>& lines, const char* breakText = "\r\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + breakText;
    return text;
}

inline const char* const Header = "&HVERZE;\"5.1\"";
inline const char* const Sobr = "&BSOBR;ID N30;STAV_DAT N2;CISLO_BODU N12;SOURADNICE_Y N10.2;SOURADNICE_X N10.2";
inline const char* const Sbp = "&BSBP;ID N30;STAV_DAT N2;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID "
                               "N30;PARAMETRY_SPOJENI T100";
inline const char* const Sbm
    = "&BSBM;ID N30;PORADOVE_CISLO_BODU N38;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;OP_ID N30;DPM_ID N30;HBPEJ_ID N30";
inline const char* const Hp = "&BHP;ID N30;STAV_DAT N2;TYPPPD_KOD N10;PAR_ID_1 N30;PAR_ID_2 N30";
inline const char* const Op = "&BOP;ID N30;TEXT T255;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;VELIKOST N10.2;UHEL N10.4;"
                              "PAR_ID N30;OPAR_TYPE T10;TYPPPD_KOD N10;VZTAZNY_BOD N2";
inline const char* const Ob = "&BOB;ID N30;BUD_ID N30;OBRBUD_TYPE T10;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;"
                              "VELIKOST N10.2;UHEL N10.4;TYPPPD_KOD N10";
inline const char* const Dpm = "&BDPM;ID N30;BP_ID N30;DPM_TYPE T10;TEXT T255;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;"
                               "VELIKOST N10.2;UHEL N10.4;TYPPPD_KOD N10;VZTAZNY_BOD N2";
inline const char* const Hbpej = "&BHBPEJ;ID N30;BPEJ_KOD_HRANICE_1 T5;BPEJ_KOD_HRANICE_2 T5";
inline const char* const Obpej = "&BOBPEJ;ID N30;BPEJ_KOD T5;TEXT T255;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;"
                                 "VELIKOST N10.2;UHEL N10.4;TYPPPD_KOD N10;VZTAZNY_BOD N2";
inline const char* const Typbud = "&BTYPBUD;KOD N2;NAZEV T60;ZKRATKA T10";
inline const char* const Bud = "&BBUD;ID N30;TYPBUD_KOD N2;CISLO_DOMOVNI N4";
inline const char* const Obdebo = "&BOBDEBO;ID N30;BUD_ID N30;SOURADNICE_Y N10.2;SOURADNICE_X N10.2";

// A SOBR row: map point (x, y) is (-y_file, -x_file), so the row is written
// with the file's Y = -x and X = -y.
inline std::string Point(const std::string& id, double x, double y)
{
    auto number = [](double v) {
        std::string text = std::to_string(v);
        return text;
    };
    return "&DSOBR;" + id + ";0;1;" + number(-x) + ";" + number(-y);
}

// An SBP row of a parcel boundary (HP), building outline (OB) or other element (DPM).
inline std::string ParcelVertex(
    const std::string& boundary, const std::string& point, int ordinal, const std::string& parameters = "\"3\"")
{
    return "&DSBP;1;0;" + point + ";" + std::to_string(ordinal) + ";;" + boundary + ";;" + parameters;
}
inline std::string OutlineVertex(
    const std::string& outline, const std::string& point, int ordinal, const std::string& parameters = "\"3\"")
{
    return "&DSBP;1;0;" + point + ";" + std::to_string(ordinal) + ";" + outline + ";;;" + parameters;
}
inline std::string OtherVertex(
    const std::string& element, const std::string& point, int ordinal, const std::string& parameters = "\"3\"")
{
    return "&DSBP;1;0;" + point + ";" + std::to_string(ordinal) + ";;;" + element + ";" + parameters;
}

} // namespace korvex::test::vfk
