#pragma once
// A host with the fake base add-on (unless left out) and the test add-on, this
// test program calling as the test add-on would (its function table), so the fake
// answers it as it answers any add-on. KORVEX_FAKE_BASE is cleared at the end.
#include <cstdlib>
#include <string>
#include <vector>

#include "Binding/HostTable.h"
#include "Runtime/FunctionTable.h"
#include "support/HostFixture.h"

namespace korvex::test {

class BaseClientFixture : public HostFixture {
protected:
    void Start(bool withBase = true)
    {
        std::vector<std::string> addons{"KorvexTestAddon"};
        if (withBase)
            addons.insert(addons.begin(), "KorvexFakeBase");
        StartHost(addons);
        Host().NewProject();
        m_table = HostRuntime::BuildFunctionTable(Host().Find("KorvexTestAddon")->Token(), {});
        Binding::HostTable::Receive(m_table.data());
        Host().Record().Clear();
    }
    void TearDown() override
    {
        Binding::HostTable::Forget();
        unsetenv("KORVEX_FAKE_BASE");
        HostFixture::TearDown();
    }

    HostRuntime::FunctionTable m_table{};
};

} // namespace korvex::test
