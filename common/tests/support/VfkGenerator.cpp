/*
 * Writes a grid of parcels as exchange-format text, one block after another, and counts the lines
 * as it goes. Ids are computed from grid positions, so the point, boundary, parcel and text rows
 * refer to each other without a lookup table. One pass over the boundaries yields rows for three
 * different blocks; they are gathered in separate strings and appended when the turn of their
 * block comes. The order of the appends is therefore what puts each row under its own header.
 */
#include "support/VfkGenerator.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace korvex::test {

namespace {

class Writer {
public:
    explicit Writer(VfkGrid& grid)
        : m_grid(grid)
    {
    }
    // Adds exactly one to the count, so the text passed in must not contain a line break of its
    // own.
    void Line(const std::string& line)
    {
        m_grid.text += line;
        m_grid.text += "\r\n";
        ++m_grid.lines;
    }

private:
    VfkGrid& m_grid;
};

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Cell edges along one axis: cell i is 10 + i % 7 units wide.
double GridEdge(int index)
{
    double position = 0;
    for (int i = 0; i < index; ++i)
        position += 10 + i % 7;
    return position;
}

// The point row of map point (x, y) shifted by a fixed offset: the file's Y is
// -x and its X is -y, kept positive as in the register.
std::string SobrRow(const std::string& id, double x, double y)
{
    return "&DSOBR;" + id + ";0;" + Number(700000 - x) + ";" + Number(1100000 - y) + "\r\n";
}

} // namespace

VfkGrid GenerateVfkGrid(const VfkGridOptions& options)
{
    VfkGrid grid;
    Writer out(grid);
    const int columns = options.columns;
    const int rows = options.rows;
    // Nodes number one more per row than cells, since a row of 4 cells has 5 nodes: with 4 columns
    // node (2, 1) is 1 * 5 + 2 + 1 = 8, while parcel (2, 1) is 1000 + 4 + 2 = 1006.
    auto node = [&](int i, int j) { return std::to_string(j * (columns + 1) + i + 1); };
    auto parcel = [&](int i, int j) -> std::string {
        // A neighbour outside the grid has an empty id, so a boundary on the outer edge names a
        // parcel on one side only.
        if (i < 0 || j < 0 || i >= columns || j >= rows)
            return "";
        return std::to_string(1000 + j * columns + i);
    };
    auto sobr = [&](const std::string& id, double x, double y) {
        grid.text += SobrRow(id, x, y);
        ++grid.lines;
    };
    out.Line("&HVERZE;\"5.1\"");
    out.Line("&HCODEPAGE;\"EE8MSWIN1250\"");
    out.Line("&BSOBR;ID N30;STAV_DAT N2;SOURADNICE_Y N10.2;SOURADNICE_X N10.2");
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i)
            sobr(node(i, j), GridEdge(i), GridEdge(j));
    }
    // Extra points: middle vertices of boundaries, numbered after the grid nodes.
    long extra = static_cast<long>((columns + 1) * (rows + 1)) + 1;
    std::string boundaries;
    std::string vertices;
    std::string extraPoints;
    long boundaryId = 1;
    auto boundary = [&](int i0, int j0, int i1, int j1, const std::string& left, const std::string& right, bool arc) {
        const std::string id = std::to_string(boundaryId++);
        std::vector<std::pair<std::string, std::string>> points {{node(i0, j0), "\"3\""}};
        const double mx = (GridEdge(i0) + GridEdge(i1)) / 2, my = (GridEdge(j0) + GridEdge(j1)) / 2;
        if (arc) {
            // A shallow arc bulging towards the left cell through a middle point.
            const std::string middle = std::to_string(extra++);
            extraPoints += SobrRow(middle, mx - 1, my);
            points.front().second = "\"16\"";
            points.push_back({middle, "\"16\""});
        } else if ((boundaryId % 3) == 0) {
            const std::string middle = std::to_string(extra++);
            extraPoints += SobrRow(middle, mx, my);
            points.push_back({middle, "\"3\""});
        }
        points.push_back({node(i1, j1), "\"3\""});
        // The row id is the boundary id, a 1 and the position, which stays unique because the
        // position is a single digit: boundary 2 with three points gives 210, 211 and 212, with
        // order numbers 1 to 3.
        for (size_t k = 0; k < points.size(); ++k)
            vertices += "&DSBP;" + id + "1" + std::to_string(k) + ";0;" + points[k].first + ";" + std::to_string(k + 1)
                + ";;" + id + ";;;" + points[k].second + "\r\n";
        boundaries += "&DHP;" + id + ";0;21100;" + left + ";" + right + "\r\n";
    };
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i < columns; ++i)
            boundary(i, j, i + 1, j, parcel(i, j - 1), parcel(i, j), false);
    }
    int vertical = 0;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            // The count also advances on the outer boundaries, which stay straight even when their
            // turn comes. With 4 columns and arcEvery 3, the third (i = 2) bulges, the sixth is
            // the left edge of the second row and does not, and the ninth bulges again.
            const bool arc = options.arcEvery > 0 && ++vertical % options.arcEvery == 0 && i > 0 && i < columns;
            boundary(i, j, i, j + 1, parcel(i - 1, j), parcel(i, j), arc);
        }
    }
    // These rows must go in before the next header, while the point block is still the current
    // one.
    grid.text += extraPoints;
    // SobrRow ends each row with one newline, so counting newlines counts rows.
    grid.lines += static_cast<long>(std::count(extraPoints.begin(), extraPoints.end(), '\n'));
    out.Line("&BSBP;ID N30;STAV_DAT N2;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID N30;"
             "ZVB_ID N30;PARAMETRY_SPOJENI T100");
    grid.text += vertices;
    grid.lines += static_cast<long>(std::count(vertices.begin(), vertices.end(), '\n'));
    out.Line("&BHP;ID N30;STAV_DAT N2;TYPPPD_KOD N10;PAR_ID_1 N30;PAR_ID_2 N30");
    grid.text += boundaries;
    grid.lines += static_cast<long>(std::count(boundaries.begin(), boundaries.end(), '\n'));
    out.Line("&BPAR;ID N30;STAV_DAT N2;KMENOVE_CISLO_PAR N5");
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i)
            out.Line("&DPAR;" + parcel(i, j) + ";0;" + std::to_string(j * columns + i + 1));
    }
    out.Line("&BOP;ID N30;TEXT T255;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;VELIKOST N10.2;UHEL N10.4;PAR_ID N30;"
             "OPAR_TYPE T10;TYPPPD_KOD N10;VZTAZNY_BOD N2");
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const double x = (GridEdge(i) + GridEdge(i + 1)) / 2, y = (GridEdge(j) + GridEdge(j + 1)) / 2;
            out.Line("&DOP;" + parcel(i, j) + ";\"" + std::to_string(j * columns + i + 1) + "\";" + Number(700000 - x)
                + ";" + Number(1100000 - y) + ";2.5;0;" + parcel(i, j) + ";\"PC\";1031;5");
            // Taken from the straight cell edges, so a bulge is not included: parcel (1, 2) gets
            // 11 * 12 = 132.
            grid.areas[parcel(i, j)] = (GridEdge(i + 1) - GridEdge(i)) * (GridEdge(j + 1) - GridEdge(j));
        }
    }
    if (options.buildingsAndTexts) {
        out.Line("&BBUD;ID N30;TYPBUD_KOD N2;CISLO_DOMOVNI N4");
        for (int k = 0; k < columns * rows; k += 4)
            out.Line("&DBUD;" + std::to_string(5000 + k) + ";1;" + std::to_string(k + 1));
        out.Line("&BDPM;ID N30;BP_ID N30;DPM_TYPE T10;TEXT T255;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;"
                 "VELIKOST N10.2;UHEL N10.4;TYPPPD_KOD N10;VZTAZNY_BOD N2");
        for (int k = 0; k < columns * rows; k += 8)
            out.Line("&DDPM;" + std::to_string(9000 + k) + ";;\"TPP\";\"Ulice \x9akoln\xed " + std::to_string(k) + "\";"
                + Number(700000 - k) + ";1100000.00;2;50;0;2");
    }
    out.Line("&K");
    return grid;
}

} // namespace korvex::test
