/*
 * Setup and teardown keep one order: forget the chosen path, put the other configuration in place,
 * then recreate the logger, which would otherwise start from the settings of the previous store.
 */
#include "support/ScopedConfigFile.h"

#include "Config/Config_Default.h"
#include "Config/Config_Dummy.h"
#include "Library/utils.h"

namespace korvex::test {

ScopedConfigFile::ScopedConfigFile(const std::string& settingLines, CKXLogger::Clock clock)
    : m_folder("korvex-config"), m_path(m_folder / "config.ini")
{
    // Written first, so the file exists when Initialize gets its path.
    WriteFile(m_path, "[KorvexTools]\r\n" + settingLines + "\r\n");
    Config_Default::ForgetChosenPathForTests();
    Config_Default::Initialize(CUtils::StringUTF8ToWstring(m_path.string()));
    CKXLogger::ReinitializeForTests(std::move(clock));
}

ScopedConfigFile::~ScopedConfigFile()
{
    Config_Default::ForgetChosenPathForTests();
    Config_Dummy::Initialize();
    CKXLogger::ReinitializeForTests();
}

} // namespace korvex::test
