/*
 * Turns the text values of the drawing dialect into numbers, transformations, points and path
 * segments. Each public function works on the text it is given and keeps nothing between calls.
 * Text that is no number mostly becomes 0, but path data is all or nothing: a private reader
 * collects subpaths and counts, and they are handed over only once the whole text has been read.
 * That reader carries the current point and the subpath's start from command to command, so
 * commands must be read strictly in text order.
 */
#include "Drawing/DialectValues.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "Drawing/TEllypticArc.h"
#include "Formats/StringReader.h"
#include "Library/utils.h"

namespace DialectValues {

namespace {

bool IsBlank(char character)
{
    // strchr also finds the terminating zero of kBlanks, so a zero character would count as a
    // blank without the second test.
    return std::strchr(kBlanks, character) != nullptr && character != '\0';
}

std::vector<std::string> SplitAtBlanks(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && IsBlank(text[start]))
            ++start;
        size_t stop = start;
        while (stop < text.size() && !IsBlank(text[stop]))
            ++stop;
        if (stop > start)
            parts.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return parts;
}

// The default is for an absent argument only; one that is present but unreadable gives 0. So
// "scale(2)" scales y by 2, while "scale(2 x)" scales y by 0.
double Argument(const std::vector<std::string>& arguments, size_t index, double missing)
{
    return index < arguments.size() ? ToNumber(arguments[index]) : missing;
}

TACTransformation TranslationBy(double tx, double ty)
{
    TACTransformation translation;
    translation.tx = tx;
    translation.ty = ty;
    return translation;
}

// Multiplies one item onto the right of the target, so the item last in the list acts first on a
// point. An unknown name changes nothing.
void ComposeItem(const std::string& name, const std::vector<std::string>& arguments, TACTransformation& target)
{
    if (name == "rotate") {
        const double angle = Argument(arguments, 0, 0.0) * std::numbers::pi / 180.0;
        const double cx = Argument(arguments, 1, 0.0);
        const double cy = Argument(arguments, 2, 0.0);
        TACTransformation rotation;
        rotation.m00 = std::cos(angle);
        rotation.m10 = std::sin(angle);
        rotation.m01 = -std::sin(angle);
        rotation.m11 = std::cos(angle);
        // Turning about a centre takes three factors: move the centre to the origin, rotate, move
        // back. With "rotate(90 10 0)" the point (10, 0) goes to (0, 0), stays there under the
        // rotation and returns to (10, 0).
        const bool centred = cx != 0.0 || cy != 0.0;
        if (centred)
            target *= TranslationBy(cx, cy);
        target *= rotation;
        if (centred)
            target *= TranslationBy(-cx, -cy);
    } else if (name == "translate") {
        target *= TranslationBy(Argument(arguments, 0, 0.0), Argument(arguments, 1, 0.0));
    } else if (name == "scale") {
        TACTransformation scale;
        scale.m00 = Argument(arguments, 0, 0.0);
        scale.m11 = Argument(arguments, 1, scale.m00);
        target *= scale;
    }
}


// One path command: its segment kind and how many numbers it reads.
struct PathCommand {
    int32_t kind;
    int numbers;
};

// Upper and lower case give the same entry; ReadSegment tells absolute from relative by the letter
// itself. H and V become ordinary lines, so later users of the segments need not know them.
bool LookUpCommand(char letter, PathCommand& command)
{
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'M': command = {TACPathSegment::EMove, 2}; return true;
    case 'L': command = {TACPathSegment::ELine, 2}; return true;
    case 'H': command = {TACPathSegment::ELine, 1}; return true;
    case 'V': command = {TACPathSegment::ELine, 1}; return true;
    case 'C': command = {TACPathSegment::ECubicCurve, 6}; return true;
    case 'S': command = {TACPathSegment::ECubicCurve, 4}; return true;
    case 'Q': command = {TACPathSegment::EQuadraticCurve, 4}; return true;
    case 'T': command = {TACPathSegment::EQuadraticCurve, 2}; return true;
    case 'A': command = {TACPathSegment::EEllipticArc, 7}; return true;
    case 'Z': command = {TACPathSegment::EClose, 0}; return true;
    default: return false;
    }
}

// Reads path data into subpaths and counts; the caller keeps them only when Read
// succeeds.
class PathDataReader {
public:
    explicit PathDataReader(const std::string& data) : m_reader(data.c_str())
    {
        m_reader.SetWhiteSpace(" ,\t\r\n");
    }

    // Reads command by command until the text ends. A false result may leave subpaths already
    // collected, which the caller must ignore.
    bool Read()
    {
        char previous = 0;
        while (m_reader.SkipWhiteSpace() != -1) {
            // Taken before the letter is consumed, so the recorded start is the letter itself. "M0
            // 0 L5 0 M10 10" gives the starts 0 and 10.
            const size_t at = static_cast<size_t>(m_reader.position - m_reader.begin);
            const char next = static_cast<char>(m_reader.PeekChar());
            PathCommand command{};
            char letter = next;
            if (LookUpCommand(next, command)) {
                m_reader.NextChar();
                // Only a move ends a subpath. Commands after a close therefore stay in the same
                // subpath, going on from its start point.
                if ((next == 'M' || next == 'm') && !m_subpath.segments.empty())
                    EndSubpath();
            } else {
                // Numbers without a letter repeat the previous command; after a move
                // they are lines. Before any command or after a close they make no sense.
                if (previous == 0 || previous == 'Z' || previous == 'z')
                    return false;
                letter = previous == 'M' ? 'L' : previous == 'm' ? 'l' : previous;
                LookUpCommand(letter, command);
            }
            if (m_subpath.segments.empty())
                subpathStarts.push_back(at);
            if (!ReadSegment(letter, command))
                return false;
            // Stores the letter actually applied, so in "m1 1 2 2 3 3" both later pairs are
            // relative lines.
            previous = letter;
        }
        if (!m_subpath.segments.empty())
            EndSubpath();
        return true;
    }

private:
    // Reads the command's numbers, works out the absolute end point and appends the segment.
    // Control points are read only to get past them; a curve keeps just its kind and end point.
    bool ReadSegment(char letter, const PathCommand& command)
    {
        double numbers[7] = {};
        for (int index = 0; index < command.numbers; ++index)
            if (m_reader.ReadDouble(numbers[index]) < 0)
                return false;
        const bool relative = std::islower(static_cast<unsigned char>(letter)) != 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        // In every command with two or more numbers the last two are the end point. H, V and Z are
        // settled separately below: "h5" from (2, 3) ends at (7, 3).
        double x = command.numbers >= 2 ? numbers[command.numbers - 2] : 0.0;
        double y = command.numbers >= 2 ? numbers[command.numbers - 1] : 0.0;
        if (upper == 'H') {
            x = numbers[0] + (relative ? m_currentX : 0.0);
            y = m_currentY;
        } else if (upper == 'V') {
            x = m_currentX;
            y = numbers[0] + (relative ? m_currentY : 0.0);
        } else if (upper == 'Z') {
            x = m_startX;
            y = m_startY;
        } else if (relative) {
            x += m_currentX;
            y += m_currentY;
        }
        TACPathSegment segment;
        segment.kind = command.kind;
        segment.x = x;
        segment.y = y;
        if (upper == 'A') {
            // The arc needs the point where it starts, so it must be built before AddSegment moves
            // the current point to its end.
            const TEllypticArc arc(m_currentX, m_currentY, x, y, numbers[0], numbers[1], numbers[2], numbers[3] == 1.0,
                numbers[4] == 1.0);
            segment.arcAngle = arc.GetArcAngle();
            ++arcCount;
        }
        if (upper == 'M') {
            m_startX = x;
            m_startY = y;
        } else if (m_subpath.segments.empty()) {
            // Reached only in a first subpath without a move, since later ones begin at one. "L5
            // 5" becomes a move to (0, 0) and a line, and both are counted.
            AddSegment(TACPathSegment{TACPathSegment::EMove, m_currentX, m_currentY, 0.0, 0.0});
        }
        AddSegment(segment);
        return true;
    }

    void AddSegment(const TACPathSegment& segment)
    {
        m_subpath.segments.push_back(segment);
        ++segmentCount;
        m_currentX = segment.x;
        m_currentY = segment.y;
    }

    // A subpath that ends where it began is closed by its last segment.
    void EndSubpath()
    {
        // The comparison is exact. In "M0 0 L5 0 L5 5 L0 0" the last line turns into the close,
        // and no segment is added. The current point is kept, because a relative move that follows
        // starts from it.
        if (m_currentX == m_startX && m_currentY == m_startY)
            m_subpath.segments.back().kind = TACPathSegment::EClose;
        subpaths.push_back(std::move(m_subpath));
        m_subpath = TACSubPath{};
    }

public:
    std::vector<TACSubPath> subpaths;
    std::vector<size_t> subpathStarts; // where each subpath's first command stands in the text
    int32_t segmentCount = 0;
    int32_t arcCount = 0;

private:
    StringReader m_reader;
    TACSubPath m_subpath;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    double m_startX = 0.0;
    double m_startY = 0.0;
};

} // namespace

double ToNumber(const std::string& text)
{
    return CUtils::ToDouble(text.c_str(), false, 0.0);
}

int32_t ToInt32(double number)
{
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0. The
    // open bounds admit all that truncates into range, such as 2147483647.9.
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return 0;
    return static_cast<int32_t>(number);
}

bool ComposeTransformList(const std::string& list, TACTransformation& transformation)
{
    bool composed = false;
    std::string rest = list;
    for (;;) {
        const size_t open = rest.find('(');
        const size_t close = rest.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return composed;
        const std::string name = CUtils::Trim(rest.substr(0, open), kBlanks);
        const std::vector<std::string> arguments = SplitAtBlanks(rest.substr(open + 1, close - open - 1));
        rest = CUtils::Trim(rest.substr(close + 1), kBlanks);
        // An item with empty brackets ends the reading; items before it stay composed and those
        // after it are not looked at.
        if (arguments.empty())
            return composed;
        ComposeItem(name, arguments, transformation);
        // Set for ignored functions too, so a list holding only a matrix with arguments returns
        // true and leaves the transformation unchanged.
        composed = true;
    }
}

std::vector<Point3DKX> ParsePoints(const std::string& points)
{
    // While a y is expected, a comma throws away what was read of it, so that
    // "1,2,3,4" is the single point (1, 4); a number left at the end is a y.
    std::vector<Point3DKX> result;
    std::string token;
    double x = 0.0;
    bool expectY = false;
    for (const char character : points) {
        const bool comma = character == ',';
        // Also lets "1 , 2" work: the blank has already stored x, and the comma finds nothing to
        // discard.
        if (expectY && comma) {
            token.clear();
        } else if (comma || IsBlank(character)) {
            if (token.empty())
                continue;
            if (expectY)
                result.push_back(Point3DKX{x, ToNumber(token), 0.0});
            else
                x = ToNumber(token);
            expectY = !expectY;
            token.clear();
        } else {
            token += character;
        }
    }
    // No blank follows the last number, so it is stored here with the latest x: "1,2 3,4" gives
    // (1, 2) and then (3, 4).
    if (!token.empty())
        result.push_back(Point3DKX{x, ToNumber(token), 0.0});
    return result;
}

void ParseOrigin(const std::string& origin, double& x, double& y)
{
    double* targets[] = {&x, &y};
    x = 0.0;
    y = 0.0;
    size_t found = 0;
    std::string number;
    // Runs one step past the end, with a blank standing in, so that a number at the very end is
    // stored too.
    for (size_t at = 0; at <= origin.size() && found < 2; ++at) {
        const char character = at < origin.size() ? origin[at] : ' ';
        if (std::isdigit(static_cast<unsigned char>(character)) || character == '.' || character == '-') {
            number += character;
        } else if (IsBlank(character) || character == ',') {
            if (!number.empty())
                *targets[found++] = ToNumber(number);
            number.clear();
        } else {
            // A foreign character discards the digits before it: "10px 20 30" gives x = 20 and y =
            // 30.
            number.clear();
        }
    }
}

bool ParsePathData(const std::string& data, CACPath& path, std::vector<size_t>* subpathStarts)
{
    PathDataReader reader(data);
    if (!reader.Read())
        return false;
    if (subpathStarts != nullptr)
        *subpathStarts = std::move(reader.subpathStarts);
    // The subpaths are replaced but the counts are added, so they agree only for a path that
    // arrives with zero counts.
    path.subpaths = std::move(reader.subpaths);
    path.segmentCount += reader.segmentCount;
    path.arcCount += reader.arcCount;
    return true;
}

// "10, 20,,30" gives the three fields 10, 20 and 30; positions are not kept when a part is empty.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string field =
            CUtils::Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), kBlanks);
        if (!field.empty())
            fields.push_back(field);
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

} // namespace DialectValues
