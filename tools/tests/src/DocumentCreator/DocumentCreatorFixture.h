#pragma once
// The document creator in a host stand-in with a project made by the builder
// (an active pen table of a few pens, a story, fonts), documents built in code,
// and views of what the host received: the project's elements by kind, the
// drawing call log, reports, debug lines and the library's log.
#include <gmock/gmock.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Addon/CKXDummyProgressListener.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "DocumentCreator/CACDocumentCreator.h"
#include "Drawing/CACDocument.h"
#include "Library/utils.h"
#include "Project/ProjectBuilder.h"
#include "src/BaseClientFixture.h"
#include "support/ScopedConfigFile.h"

namespace korvex::test {

class DocumentCreatorTest : public BaseClientFixture {
protected:
    void SetUp() override
    {
        StartHost({"KorvexTestAddon"});
        Host().OpenProject(BuildProject());
        m_table = HostRuntime::BuildFunctionTable(Host().Find("KorvexTestAddon")->Token(), {});
        Binding::HostTable::Receive(m_table.data());
        Host().Record().Clear();
    }

    // Pens 1 black, 2 red, 3 green, 4 blue (an active pen table), a story, the
    // fonts "Arial" and "Courier New", text defaults in font 2.
    static HostProject::Project BuildProject()
    {
        HostProject::ProjectBuilder builder;
        builder.AddStory("Ground", 0.0);
        builder.AddAttribute(Host::FontAttribute, "Arial");
        builder.AddAttribute(Host::FontAttribute, "Courier New");
        HostProject::Project project = builder.Build();
        HostProject::ProjectAttribute table;
        table.record.header.type = Host::PenTableAttribute;
        table.record.penTable.activeForModel = true;
        table.name = GS::UniString::FromUtf8("Model");
        table.pens.resize(256);
        const Host::Color colors[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (Int16 i = 0; i < 4; ++i)
            table.pens[i] = Host::PenRecord{static_cast<Int16>(i + 1), colors[i], 0.13, {}};
        project.AddAttribute(std::move(table));
        API_Element textDefaults{};
        textDefaults.textStyle.font = 2;
        project.Catalogue().elementDefaults[Host::TextElement] = textDefaults;
        API_Element labelDefaults{};
        labelDefaults.label.labelClass = Host::TextLabelClass;
        project.Catalogue().elementDefaults[Host::LabelElement] = labelDefaults;
        return project;
    }

    HostProject::Project& Project() { return Host().GetProject(); }
    const HostProject::ProjectElement& Element(const API_Guid& guid) { return *Project().FindElement(guid); }
    std::vector<const HostProject::ProjectElement*> Elements(Int32 type)
    {
        std::vector<const HostProject::ProjectElement*> found;
        for (const API_Guid& guid : Project().Elements(type))
            found.push_back(Project().FindElement(guid));
        return found;
    }
    std::vector<std::string>& DrawingCalls() { return Project().Drawing().calls; }

    // Runs the body inside one undo step, as a placement does.
    GSErrCode InUndoStep(const std::function<GSErrCode()>& body)
    {
        return ACAPI_CallUndoableCommand(GS::UniString::FromUtf8("Test step"), body);
    }

    // Places the document with identity transformation, no clip, scale 1.
    int Place(CACDocument& document, bool boxOnly = false, const TACBoundingBox& clip = {})
    {
        double size = 1.0;
        std::vector<TTextureImageInfo> textures;
        CKXDummyProgressListener listener;
        return m_creator.CreateDocument(document, "", 1.0, TACTransformation{}, boxOnly, true, size, textures, listener,
            0, clip);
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

    ScopedConfigFile m_config{"consoleLog=2\nfileLog=0\n"};
    CACDocument m_document{L"test"};
    CACDocumentCreator m_creator;
    TACDrawAttributes m_attributes;
};

} // namespace korvex::test
