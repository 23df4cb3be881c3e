// The material database on a file of 10,000 building materials and 1,000 sandwiches:
// inserting materials and sandwiches, loading every material definition and looking
// a sandwich up by its identifier, by our database and by a plain baseline written
// here (the same schema and the same rows, prepared statements kept between calls,
// values bound, one transaction per writing operation), in one run; prints the
// operations per second and the ratios.
//
// Both sides run the same statements: a material's insert looks its name up, adds
// the row, adds its missing attributes, looks the ids up and adds the value rows
// the material lacks; a sandwich's insert looks its materials up, checks that its
// name, its identifier and its user data's name are free, and adds its rows. The
// sides take turns in every operation, one by each side per iteration, each timed
// on its own (every commit waits for the shared disk, and a slow spell of the
// machine falls on both); the mean rate of each side counts, but for the full read
// of every material, which takes seconds: two a side, and each side's best counts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "Catalogue/CMaterialXMLParser.h"
#include "Catalogue/CDBAccess.h"
#include "UserData/KorvexUserData.h"
#include "harness/Summary.h"
#include "Library/utils.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaterials = 10000;
constexpr int kSandwiches = 1000;

std::string MaterialName(int number)
{
    return "Material " + std::to_string(number);
}

BuildingMaterialStruct Material(int number)
{
    BuildingMaterialStruct material;
    material.name = MaterialName(number);
    material.index = number;
    material.description = "Bench material";
    material.density = 1000.0 + number;
    material.thermalConductivity = 0.001 * number;
    FreeAttributeValue strength(L"Strength", FreeAttributeDef::kTypeDefault, "-1", "-1");
    strength.value = L"P" + std::to_wstring(number % 40);
    FreeAttributeValue origin(L"Origin", FreeAttributeDef::kTypeDefault, "-1", "-1");
    origin.value = L"Quarry";
    material.freeAttributes = {strength, origin};
    return material;
}

MaterialStruct Surface()
{
    MaterialStruct surface;
    surface.textureLocation = "textures/brick.jpg";
    surface.textureXSize = 1.5;
    return surface;
}

// Three layers of materials stored already (their list indexes are their numbers).
CompositeStruct Sandwich(const std::string& name, int seed)
{
    CompositeStruct sandwich;
    sandwich.name = name;
    sandwich.korvexId = "KX";
    sandwich.flags = CompositeStruct::kWall;
    for (int i = 0; i < 3; ++i) {
        CompositeLayerStruct layer;
        layer.buildingMaterial = 1 + (seed * 7 + i * 13) % kMaterials;
        layer.thickness = 0.05f * static_cast<float>(i + 1);
        sandwich.layers.push_back(layer);
    }
    sandwich.lines.resize(2);
    return sandwich;
}

std::vector<BuildingMaterialStruct> LayerMaterials(const CompositeStruct& sandwich)
{
    std::vector<BuildingMaterialStruct> materials;
    for (const CompositeLayerStruct& layer : sandwich.layers)
        materials.push_back(Material(layer.buildingMaterial));
    return materials;
}

// The baseline: plain SQLite with statements prepared once.
class Baseline {
public:
    explicit Baseline(const fs::path& path)
    {
        sqlite3_open(path.c_str(), &m_db);
    }
    ~Baseline()
    {
        for (auto& [sql, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    void InsertMaterial(const BuildingMaterialStruct& material, const MaterialStruct& surface)
    {
        Exec("BEGIN IMMEDIATE");
        if (!Exists("SELECT id FROM building_material WHERE name = ? COLLATE NOCASE", {material.name})) {
            sqlite3_stmt* insert = Statement(
                "INSERT INTO building_material (name, manufacturer, description, cutfill, cutfillbackgroundpen, "
                "cutfillpen_rgb, cutfillpen_type, cutfillpen_thickness, heatcapacity, cutfillorientation, connpriority, "
                "thermalconductivity, cutmaterial, density, flags, embodiedenergy, showuncutlines, embodiedcarbon, "
                "collisiondetection, texturename, fillindex, textstatus, fillcolor, xsize, ysize, rotationangle, "
                "img_emissioncolor, img_surfacecolor, img_specularcolor, img_type, img_ambientreflection, "
                "img_diffusereflection, img_specularreflection, img_transparency, img_shine, "
                "img_transparencyattenuation, img_emissionattenuation, surf_file, cut_fill_type_allplan, "
                "cut_fill_pattern_allplan, cut_fill_style_allplan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const MaterialStruct::ImageAttributes& image = surface.imageAttributes;
            BindText(insert, 1, material.name);
            BindText(insert, 2, material.manufacturer);
            BindText(insert, 3, material.description);
            const int64_t leading[] = {material.cutFill, material.cutFillBackgroundPen, 0, material.cutFillPenLineType};
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_int64(insert, 4 + i, leading[i]);
            sqlite3_bind_double(insert, 8, material.cutFillPenLineThickness);
            sqlite3_bind_double(insert, 9, material.heatCapacity);
            BindText(insert, 10, material.cutFillOrientation);
            sqlite3_bind_int(insert, 11, material.connPriority);
            sqlite3_bind_double(insert, 12, material.thermalConductivity);
            sqlite3_bind_int(insert, 13, material.cutMaterial);
            sqlite3_bind_double(insert, 14, material.density);
            sqlite3_bind_int(insert, 15, material.flags);
            sqlite3_bind_double(insert, 16, material.embodiedEnergy);
            sqlite3_bind_int(insert, 17, material.showUncutLines);
            sqlite3_bind_double(insert, 18, material.embodiedCarbon);
            sqlite3_bind_int(insert, 19, material.collisionDetection);
            BindText(insert, 20, surface.textureLocation);
            sqlite3_bind_int(insert, 21, surface.fillIndex);
            sqlite3_bind_int(insert, 22, surface.textureStatus);
            sqlite3_bind_int(insert, 23, surface.fillColor);
            sqlite3_bind_double(insert, 24, surface.textureXSize);
            sqlite3_bind_double(insert, 25, surface.textureYSize);
            sqlite3_bind_double(insert, 26, surface.textureRotation);
            const int64_t rendering[] = {0, 0, 0, image.type, image.ambientReflection, image.diffuseReflection,
                image.specularReflection, image.transparency, image.shine, image.transparencyAttenuation,
                image.emissionAttenuation};
            for (int i = 0; i < 11; ++i)
                sqlite3_bind_int64(insert, 27 + i, rendering[i]);
            BindText(insert, 38, "surfaces/brick.xml");
            sqlite3_bind_int(insert, 39, material.allplanCutFillType);
            sqlite3_bind_int(insert, 40, material.allplanCutFillPattern);
            sqlite3_bind_int(insert, 41, material.allplanCutFillStyle);
            Step(insert);
        }
        const int64_t materialId = Id("SELECT id FROM building_material WHERE name = ? COLLATE NOCASE", {material.name});
        for (const FreeAttributeValue& attribute : material.freeAttributes) {
            const std::string name = CUtils::WstringToStringUTF8(attribute.name);
            if (!Exists("SELECT id FROM attributes WHERE name = ? COLLATE NOCASE", {name})) {
                sqlite3_stmt* insert =
                    Statement("INSERT INTO attributes (name, type, archicad_id, allplan_id) VALUES (?, ?, ?, ?)");
                BindText(insert, 1, name);
                sqlite3_bind_int(insert, 2, attribute.type);
                BindText(insert, 3, attribute.archicadId);
                BindText(insert, 4, attribute.allplanId);
                Step(insert);
            }
            const int64_t attributeId = Id("SELECT id FROM attributes WHERE name = ? COLLATE NOCASE", {name});
            sqlite3_stmt* value = Statement(
                "INSERT INTO b_m_attr_values (building_material_id, attr_id, value) SELECT ?, ?, ? WHERE NOT EXISTS "
                "(SELECT 1 FROM b_m_attr_values WHERE building_material_id = ?1 AND attr_id = ?2)");
            sqlite3_bind_int64(value, 1, materialId);
            sqlite3_bind_int64(value, 2, attributeId);
            BindText(value, 3, CUtils::WstringToStringUTF8(attribute.value));
            Step(value);
        }
        Exec("COMMIT");
    }

    void InsertSandwich(const CompositeStruct& sandwich, const std::vector<BuildingMaterialStruct>& materials)
    {
        Exec("BEGIN IMMEDIATE");
        std::vector<int64_t> rows;
        for (const BuildingMaterialStruct& material : materials)
            rows.push_back(Id("SELECT id FROM building_material WHERE name = ? COLLATE NOCASE", {material.name}));
        // The checks a stored sandwich needs: its name not taken, its identifier
        // not taken, its user data not stored under that name yet.
        if (Exists("SELECT id FROM sandwich WHERE name = ? COLLATE NOCASE", {sandwich.name})
            || Exists("SELECT id FROM sandwich WHERE korvex_id = ? COLLATE NOCASE", {sandwich.korvexId + "_" + sandwich.name})) {
            Exec("ROLLBACK");
            return;
        }
        sqlite3_stmt* insert = Statement("INSERT INTO sandwich (name, korvex_id) VALUES (?, ?)");
        BindText(insert, 1, sandwich.name);
        BindText(insert, 2, sandwich.korvexId + "_" + sandwich.name);
        Step(insert);
        const int64_t sandwichId = sqlite3_last_insert_rowid(m_db);
        KorvexUserData data;
        CMaterialXMLParser::FillCompositeStructUserData(sandwich, data);
        std::string text;
        data.Serialize(text);
        const std::string userDataName = "Sandwich_" + std::to_string(sandwichId) + "_UserData";
        if (!Exists("SELECT 1 FROM user_data WHERE name = ? COLLATE NOCASE", {userDataName})) {
            sqlite3_stmt* userData = Statement("INSERT INTO user_data (name, value) VALUES (?, ?)");
            BindText(userData, 1, userDataName);
            BindText(userData, 2, text);
            Step(userData);
        }
        for (size_t i = 0; i < sandwich.layers.size(); ++i) {
            sqlite3_stmt* layer = Statement("INSERT INTO layer (sandwich, building_material, level, type, thickness, "
                                            "allp_unit_id, allp_trade_id, allp_layer_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            const CompositeLayerStruct& source = sandwich.layers[i];
            sqlite3_bind_int64(layer, 1, sandwichId);
            sqlite3_bind_int64(layer, 2, rows[i]);
            sqlite3_bind_int64(layer, 3, static_cast<int64_t>(i + 1));
            sqlite3_bind_int(layer, 4, sandwich.flags);
            sqlite3_bind_double(layer, 5, source.thickness);
            sqlite3_bind_int(layer, 6, source.allplanUnitId);
            sqlite3_bind_int(layer, 7, source.allplanTradeId);
            sqlite3_bind_int(layer, 8, source.allplanLayerId);
            Step(layer);
        }
        for (size_t i = 0; i < sandwich.lines.size(); ++i) {
            sqlite3_stmt* line =
                Statement("INSERT INTO line_layer (sandwich, pen, color, line_type, level) VALUES (?, ?, ?, ?, ?)");
            sqlite3_bind_int64(line, 1, sandwichId);
            sqlite3_bind_int(line, 2, sandwich.lines[i].pen);
            sqlite3_bind_int(line, 3, 0);
            sqlite3_bind_int(line, 4, sandwich.lines[i].lineType);
            sqlite3_bind_int64(line, 5, static_cast<int64_t>(i + 1));
            Step(line);
        }
        Exec("COMMIT");
    }

    // Every material row with its attribute values, by name, as the definitions are read.
    size_t LoadAll()
    {
        std::vector<int64_t> ids;
        sqlite3_stmt* list = Statement("SELECT id, name FROM building_material ORDER BY name");
        while (sqlite3_step(list) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(list, 0));
        sqlite3_reset(list);
        size_t read = 0;
        for (int64_t id : ids)
            read += ReadMaterial(id);
        return read;
    }

    // The sandwich row, its layers with their materials and its line layers.
    size_t LookUp(const std::string& korvexId)
    {
        const int64_t id = Id("SELECT id FROM sandwich WHERE korvex_id = ? COLLATE NOCASE", {korvexId});
        size_t read = 0;
        sqlite3_stmt* layers = Statement("SELECT id, building_material, thickness, allp_unit_id, allp_trade_id, "
                                         "allp_layer_id FROM layer WHERE sandwich = ? ORDER BY level");
        sqlite3_bind_int64(layers, 1, id);
        std::vector<int64_t> materials;
        while (sqlite3_step(layers) == SQLITE_ROW)
            materials.push_back(sqlite3_column_int64(layers, 1));
        sqlite3_reset(layers);
        for (int64_t material : materials)
            read += ReadMaterial(material);
        sqlite3_stmt* lines = Statement("SELECT pen, color, line_type FROM line_layer WHERE sandwich = ? ORDER BY level");
        sqlite3_bind_int64(lines, 1, id);
        while (sqlite3_step(lines) == SQLITE_ROW)
            ++read;
        sqlite3_reset(lines);
        return read;
    }

private:
    // The material's row and its attribute values, as a definition is read.
    size_t ReadMaterial(int64_t id)
    {
        size_t read = 0;
        sqlite3_stmt* row = Statement("SELECT * FROM building_material WHERE id = ?");
        sqlite3_bind_int64(row, 1, id);
        if (sqlite3_step(row) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(row); ++column)
                read += static_cast<size_t>(sqlite3_column_bytes(row, column));
        }
        sqlite3_reset(row);
        sqlite3_stmt* values = Statement(
            "SELECT bma.id, bma.attr_id, at.id as atid, at.name, at.type, at.archicad_id, at.allplan_id, bma.value "
            "FROM b_m_attr_values AS bma JOIN attributes AS at ON bma.attr_id = atid WHERE bma.building_material_id "
            "= ?");
        sqlite3_bind_int64(values, 1, id);
        while (sqlite3_step(values) == SQLITE_ROW)
            read += static_cast<size_t>(sqlite3_column_bytes(values, 7));
        sqlite3_reset(values);
        return read;
    }

    sqlite3_stmt* Statement(const char* sql)
    {
        sqlite3_stmt*& statement = m_statements[sql];
        if (statement == nullptr)
            sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        return statement;
    }
    void Exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    static void BindText(sqlite3_stmt* statement, int index, const std::string& text)
    {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    static void Step(sqlite3_stmt* statement)
    {
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    int64_t Id(const char* sql, const std::vector<std::string>& texts)
    {
        sqlite3_stmt* statement = Statement(sql);
        for (size_t i = 0; i < texts.size(); ++i)
            BindText(statement, static_cast<int>(i + 1), texts[i]);
        const int64_t id = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_reset(statement);
        return id;
    }
    bool Exists(const char* sql, const std::vector<std::string>& texts) { return Id(sql, texts) != 0; }

    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

// The numbers of the next material and sandwich to insert: the same on both sides,
// and never one stored already, however often the benchmark library calls the loops.
struct Workspace {
    fs::path root;
    std::unique_ptr<CDBAccess> ours;
    std::unique_ptr<Baseline> baseline;
    int nextMaterial = kMaterials + 1;
    int nextSandwich = kSandwiches + 1;
};

Workspace& Space()
{
    static Workspace space;
    return space;
}

// Puts the file's pages on the disk now: neither side's first commits pay for
// writing out the copy, nor does one side find its copy written out already.
void WriteOut(const fs::path& path)
{
    const int file = open(path.c_str(), O_RDONLY);
    if (file >= 0) {
        fsync(file);
        close(file);
    }
}

// Both files start from the same rows, written by our database.
void MakeFiles(Workspace& space)
{
    space.root = fs::temp_directory_path() / ("korvex-matdb-bench-" + std::to_string(getpid()));
    fs::create_directories(space.root);
    // Seeded in memory-backed storage where there is one: 11,000 commits on disk
    // take minutes and measure nothing.
    const fs::path seedFolder = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : space.root;
    const fs::path seedPath = seedFolder / ("korvex-matdb-seed-" + std::to_string(getpid()) + ".db");
    {
        CDBAccess seed(CUtils::StringUTF8ToWstring(seedPath.string()), nullptr);
        const std::vector<MaterialStruct> surfaces {Surface()};
        for (int number = 1; number <= kMaterials; ++number) {
            std::wstring surfaceFile = L"surfaces/brick.xml";
            seed.InsertBuildingMaterial(Material(number), surfaces, surfaceFile);
        }
        for (int number = 1; number <= kSandwiches; ++number) {
            const CompositeStruct sandwich = Sandwich("Wall " + std::to_string(number), number);
            std::string storedName;
            seed.InsertSandwich(sandwich, LayerMaterials(sandwich), storedName);
        }
    }
    fs::copy_file(seedPath, space.root / "ours.db");
    fs::copy_file(seedPath, space.root / "baseline.db");
    fs::remove(seedPath);
    WriteOut(space.root / "ours.db");
    WriteOut(space.root / "baseline.db");
    space.ours = std::make_unique<CDBAccess>(CUtils::StringUTF8ToWstring((space.root / "ours.db").string()), nullptr);
    space.baseline = std::make_unique<Baseline>(space.root / "baseline.db");
}

// Seconds that `work` takes.
template <typename Work> double Timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One item made (untimed), then handled by ours and by the baseline, taking turns
// at going first, each timed on its own: every commit waits for the disk, which
// other work on the machine shares, so the two sides are measured under the same
// load rather than in runs seconds apart. Reports both sides' mean rates and
// their best iterations' rates as counters.
template <typename Make, typename Ours, typename Base>
void Alternate(benchmark::State& state, Make make, Ours ours, Base baseline)
{
    double oursSeconds = 0;
    double baselineSeconds = 0;
    double oursBest = 0;
    double baselineBest = 0;
    auto add = [](double seconds, double& total, double& best) {
        total += seconds;
        best = best == 0 ? seconds : std::min(best, seconds);
    };
    bool oursFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        make();
        state.ResumeTiming();
        if (oursFirst)
            add(Timed(ours), oursSeconds, oursBest);
        add(Timed(baseline), baselineSeconds, baselineBest);
        if (!oursFirst)
            add(Timed(ours), oursSeconds, oursBest);
        oursFirst = !oursFirst;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ours_per_second"] = iterations / oursSeconds;
    state.counters["baseline_per_second"] = iterations / baselineSeconds;
    state.counters["ours_best_per_second"] = 1 / oursBest;
    state.counters["baseline_best_per_second"] = 1 / baselineBest;
}

void InsertMaterial(benchmark::State& state)
{
    Workspace& space = Space();
    const std::vector<MaterialStruct> surfaces {Surface()};
    std::wstring surfaceFile = L"surfaces/brick.xml";
    BuildingMaterialStruct material;
    Alternate(
        state, [&]() { material = Material(space.nextMaterial++); },
        [&]() {
            if (space.ours->InsertBuildingMaterial(material, surfaces, surfaceFile) != 0)
                state.SkipWithError("InsertBuildingMaterial failed");
        },
        [&]() { space.baseline->InsertMaterial(material, surfaces.front()); });
}

void InsertSandwich(benchmark::State& state)
{
    Workspace& space = Space();
    CompositeStruct sandwich;
    std::vector<BuildingMaterialStruct> materials;
    Alternate(
        state,
        [&]() {
            const int number = space.nextSandwich++;
            sandwich = Sandwich("Wall " + std::to_string(number), number);
            materials = LayerMaterials(sandwich);
        },
        [&]() {
            std::string storedName;
            if (space.ours->InsertSandwich(sandwich, materials, storedName) != 0)
                state.SkipWithError("InsertSandwich failed");
        },
        [&]() { space.baseline->InsertSandwich(sandwich, materials); });
}

// Every material definition, read by each side in turn: a read takes seconds, and
// runs of one side after the other would meet different spells of the machine.
void LoadAll(benchmark::State& state)
{
    Workspace& space = Space();
    size_t oursRead = 0;
    size_t baselineRead = 0;
    Alternate(
        state, []() {}, [&]() { oursRead = space.ours->GetBuildingMaterialStructDefs().size(); },
        [&]() { baselineRead = space.baseline->LoadAll(); });
    if (oursRead != static_cast<size_t>(space.nextMaterial - 1) || baselineRead == 0)
        state.SkipWithError("a side did not read every material");
}

void LookUp(benchmark::State& state)
{
    Workspace& space = Space();
    int number = 0;
    std::string id;
    std::wstring wideId;
    Alternate(
        state,
        [&]() {
            id = "KX_Wall " + std::to_string(1 + number++ % kSandwiches);
            wideId = CUtils::StringUTF8ToWstring(id);
        },
        [&]() {
            if (space.ours->GetSandwichByKorvexID(wideId).layers.empty())
                state.SkipWithError("GetSandwichByKorvexID found no layers");
        },
        [&]() { benchmark::DoNotOptimize(space.baseline->LookUp(id)); });
}

// Keeps the operations per second of every benchmark for the ratios.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A run that failed leaves its rates out, which fails its row.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            const std::pair<const char*, const char*> counters[] = {{"Ours", "ours_per_second"},
                {"Baseline", "baseline_per_second"}, {"OursBest", "ours_best_per_second"},
                {"BaselineBest", "baseline_best_per_second"}};
            for (const auto& [key, counter] : counters) {
                if (const auto rate = run.counters.find(counter); rate != run.counters.end())
                    rates[name + key] = rate->second;
            }
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

BENCHMARK(InsertMaterial)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);
BENCHMARK(InsertSandwich)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);
// A full read takes seconds a side: two each, taking turns at going first, and
// each side's best counts.
BENCHMARK(LoadAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(LookUp)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv)
{
    setenv("KORVEX_PROGRAMDATA", (fs::temp_directory_path() / ("korvex-matdb-bench-data-" + std::to_string(getpid()))).c_str(), 1);
    benchmark::Initialize(&argc, argv);
    MakeFiles(Space());
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nOperations per second (ours, baseline) and ratio (baseline rate / our rate; goal at most 1.2)\n");
    std::printf("(the same statements on both sides, taking turns; see the top of bench/MaterialDatabase.cpp)\n");
    // The rate each row is judged by: the mean of many short operations, the best
    // of the two full reads a side.
    const std::pair<const char*, const char*> operations[] = {
        {"InsertMaterial", ""}, {"InsertSandwich", ""}, {"LoadAll", "Best"}, {"LookUp", ""}};
    for (const auto& [operation, statistic] : operations) {
        const auto ours = reporter.rates.find(std::string(operation) + "Ours" + statistic);
        const auto baseline = reporter.rates.find(std::string(operation) + "Baseline" + statistic);
        const std::string name = std::string(operation) + (*statistic != 0 ? " (best of each side)" : " (mean)");
        if (ours == reporter.rates.end() || baseline == reporter.rates.end() || ours->second <= 0) {
            korvex::bench::SummaryAtMost("Material database " + name, "plain SQLite", 0, 1.2);
            continue;
        }
        const double ratio = baseline->second / ours->second;
        std::printf("%-32s %12.1f %12.1f %6.2f\n", name.c_str(), ours->second, baseline->second, ratio);
        korvex::bench::SummaryAtMost("Material database " + name, "plain SQLite", ratio, 1.2);
    }
    Space().ours.reset();
    Space().baseline.reset();
    std::error_code ignored;
    fs::remove_all(Space().root, ignored);
    fs::remove_all(std::getenv("KORVEX_PROGRAMDATA"), ignored);
    return 0;
}
