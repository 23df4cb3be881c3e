#pragma once
// The attribute creator in a host stand-in, with the fake base add-on keeping the
// attributes' user data. Log lines are read from the library's console buffer;
// the fake base add-on's 'KXC2' calls from the host's debug output.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Addon/CKXDummyProgressListener.h"
#include "src/BaseClientFixture.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "CatalogueAttributes/ACAttributeCreator.h"
#include "CatalogueAttributes/AttributeUserData.h"
#include "CatalogueAttributes/CatalogueRun.h"
#include "Config/KXLogger.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"
#include "Library/utils.h"

namespace korvex::test {

class CatalogueTest : public BaseClientFixture {
protected:
    void TearDown() override
    {
        AttributeUserData::SetDecisionLinesForTests(std::nullopt);
        BaseClientFixture::TearDown();
    }

    HostProject::Project& Project() { return Host().GetProject(); }

    // Reads the catalogue text with the catalogue reader.
    CMaterialXMLParser& Read(const std::string& text)
    {
        const std::filesystem::path file = m_folder.Path() / ("catalogue" + std::to_string(++m_catalogues) + ".xml");
        std::ofstream(file) << text;
        m_readers.push_back(std::make_unique<CMaterialXMLParser>());
        CKXDummyProgressListener progress;
        EXPECT_NE(m_readers.back()->Parse(file.wstring(), progress), nullptr);
        return *m_readers.back();
    }
    // One run of the catalogue with a fresh creator, as the catalogue operation makes one.
    std::vector<CatalogueRunStep> Run(const CMaterialXMLParser& catalogue)
    {
        ACAttributeCreator creator;
        return RunCatalogue(creator, catalogue, m_report);
    }

    // The console lines that contain the text.
    static std::vector<std::string> LogLines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText()));
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    // The fake base add-on's 'KXC2' calls: "get" or "set", in order.
    std::vector<std::string> AttributeDataCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& line : DebugLines("FakeBase KXC2 entries"))
            calls.push_back(line.find(" data") != std::string::npos ? "set" : "get");
        return calls;
    }
    Int32 Count(Int32 type) { return Project().AttributeCount(type); }
    const HostProject::ProjectAttribute& Attribute(Int32 type, Int32 index) { return *Project().FindAttribute(type, index); }

    ScopedConfigFile m_config{"consoleLog=2\nfileLog=0\n"};
    TempDir m_folder;
    int m_catalogues = 0;
    std::vector<std::unique_ptr<CMaterialXMLParser>> m_readers;
    std::wstring m_report;
};

} // namespace korvex::test
