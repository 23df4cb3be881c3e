/*
 * Drives SelectCertificate through a scripted user interface and checks what is shown, what is
 * asked and which thumbprint comes back. The fixture puts three certificates with keys into the
 * store and installs the script. A test queues list choices and message box answers before the
 * call, because the dialogs are answered from those queues while SelectCertificate runs;
 * afterwards it reads back the recorded choosers, messages and printed text. The last test
 * replaces the script with a chooser that blocks its thread, which shows that two managers take
 * turns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Library/utils.h"
#include "Platform/ScriptedUserInterface.h"
#include "Signing/CertificateStoreFixture.h"

namespace fs = std::filesystem;
using namespace korvex::test;
using Platform::DialogAnswer;
using Platform::ScriptedListChoice;

namespace {

// The expected question is this intro, an optional detail and then the closing text, so the detail
// about an expired stamp lands between the two constants.
const std::wstring NotEarIntro =
    L"Vybraný certifikát nevypadá jako autorizační razítko (EAR) České komory architektů ani ČKAIT.\n\n";
const std::wstring NotEarQuestion =
    L"Stavební úřad pravděpodobně podpis odmítne jako neplatný (verifikátor ISSŘ vyžaduje EAR podle § 13 zák. "
    L"360/1992 Sb.).\n\nOpravdu chcete tento certifikát použít?";
// Compared with the end of the output only, because listing the certificates prints lines of its
// own first.
const std::string NothingSelected = "No certificate was selected or the operation was canceled.\n";

// Tests address certificates by row number, so the end dates matter: all three have a key and the
// same issuer, which leaves the later end to decide the order.
class CertificateChooser : public CertificateStoreFixture {
protected:
    CertificateChooser()
    {
        // In list order: the stamp (ends 2040), a private certificate (ends 2030)
        // and an expired stamp.
        m_stamp = Qualified().Issue(Profile(EarSubject(), "20400704000000"));
        AddWithKey("a.pem", m_stamp);
        m_private = Qualified().Issue(Profile({{"C", "CZ"}, {"CN", "Jan Soukromý"}}, "20301231235959"));
        AddWithKey("b.pem", m_private);
        m_expired = Qualified().Issue(Profile(EarSubject("Jan Starý"), "20230101000000"));
        AddWithKey("c.pem", m_expired);
    }

    // Lists the store afresh; at() throws for a row that does not exist, so a wrong number fails
    // the test.
    std::string ThumbprintOfRow(size_t row) { return Manager().GetCertificates().at(row).thumbprint; }

    // Has to be declared before m_installed, which is initialised from it: members are built in
    // declaration order.
    std::shared_ptr<Platform::ScriptedUserInterface> m_ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface m_installed{m_ui};
    TestCredentials m_stamp;
    TestCredentials m_private;
    TestCredentials m_expired;
};

} // namespace

TEST_F(CertificateChooser, ShowsTheColumnsAndOneRowPerCertificate)
{
    // The expected fingerprint cells come from this listing, so the chooser's rows must follow the
    // same order.
    const std::vector<CertificateInfo> listed = Manager().GetCertificates();
    ASSERT_EQ(listed.size(), 3u);
    // A cancelled chooser is recorded too, so its request can be inspected without selecting
    // anything.
    m_ui->QueueListChoice(ScriptedListChoice::Cancelled());
    Manager().SelectCertificate();

    const std::vector<Platform::ListChooserRequest> shown = m_ui->ListChoosers();
    ASSERT_EQ(shown.size(), 1u);
    const Platform::ListChooserRequest& request = shown[0];
    EXPECT_EQ(request.prompt, L"Select a certificate for signing");
    ASSERT_EQ(request.columns.size(), 4u);
    const std::vector<std::pair<std::wstring, int>> columns = {
        {L"Předmět", 150}, {L"Vystavitel", 120}, {L"Platnost do", 100}, {L"Fingerprint", 100}};
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(request.columns[i].title, columns[i].first);
        EXPECT_EQ(request.columns[i].width, columns[i].second);
        // The issuer column, index 1, is the one that keeps its given width; the others may adapt
        // to their contents.
        EXPECT_EQ(request.columns[i].fitToContents, i != 1);
    }
    // Dates are written month first: the end 20400704 becomes 07/04/2040. The line break closing
    // the issuer cell is part of the expected text.
    const std::vector<std::vector<std::wstring>> rows = {
        {L"Jan Novák", L"PostSignum Qualified CA 4\n", L"07/04/2040", CUtils::StringUTF8ToWstring(listed[0].thumbprint)},
        {L"Jan Soukromý", L"PostSignum Qualified CA 4\n", L"12/31/2030",
            CUtils::StringUTF8ToWstring(listed[1].thumbprint)},
        {L"Jan Starý", L"PostSignum Qualified CA 4\n", L"01/01/2023", CUtils::StringUTF8ToWstring(listed[2].thumbprint)},
    };
    EXPECT_EQ(request.rows, rows);
}

TEST_F(CertificateChooser, AnEarCertificateIsChosenWithoutAQuestion)
{
    m_ui->QueueListChoice(ScriptedListChoice::OkOn(0));
    EXPECT_EQ(Manager().SelectCertificate(), ThumbprintOfRow(0));
    // A question would be recorded here even though no answer was queued for it.
    EXPECT_TRUE(m_ui->Messages().empty());
}

TEST_F(CertificateChooser, OkWithoutARowAsksForOneAndTheDialogStays)
{
    // Both choices go to the same chooser: OK without a row leaves it open and the next queued
    // choice follows, hence the single recorded chooser below.
    m_ui->QueueListChoice(ScriptedListChoice::OkWithoutSelection());
    m_ui->QueueListChoice(ScriptedListChoice::OkOn(0));
    EXPECT_EQ(Manager().SelectCertificate(), ThumbprintOfRow(0));
    const std::vector<Platform::MessageBoxRequest> messages = m_ui->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, L"No Selection");
    EXPECT_EQ(messages[0].text, L"Please select a certificate.");
    EXPECT_EQ(messages[0].buttons, Platform::DialogButtons::Ok);
    EXPECT_EQ(messages[0].icons, Platform::DialogIconWarning);
    EXPECT_EQ(m_ui->ListChoosers().size(), 1u);
}

TEST_F(CertificateChooser, ANonEarCertificateAsksTheQuestionNoStaysYesChooses)
{
    struct Case {
        const char* reason;
        size_t row;
        // Stays empty for the private certificate, which gets the bare question; the expired stamp
        // has its reason inserted.
        std::wstring detail;
    } cases[] = {
        {"private certificate", 1, L""},
        {"expired stamp", 2, L"Detail: certifikát je expirovaný\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Drops what the previous case recorded; without it the second case would count four
        // messages instead of two.
        m_ui->Clear();
        m_ui->QueueListChoice(ScriptedListChoice::OkOn(c.row));
        // No leads back to the list, so the same row is confirmed again and the question returns,
        // this time answered Yes.
        m_ui->QueueAnswer(DialogAnswer::No);
        m_ui->QueueListChoice(ScriptedListChoice::OkOn(c.row));
        m_ui->QueueAnswer(DialogAnswer::Yes);
        EXPECT_EQ(Manager().SelectCertificate(), ThumbprintOfRow(c.row));

        const std::vector<Platform::MessageBoxRequest> messages = m_ui->Messages();
        ASSERT_EQ(messages.size(), 2u);
        for (const Platform::MessageBoxRequest& question : messages) {
            EXPECT_EQ(question.caption, L"Certifikát není EAR");
            EXPECT_EQ(question.text, NotEarIntro + c.detail + NotEarQuestion);
            EXPECT_EQ(question.buttons, Platform::DialogButtons::YesNo);
            EXPECT_EQ(question.defaultAnswer, DialogAnswer::No);
            EXPECT_EQ(question.icons, Platform::DialogIconWarning);
        }
    }
}

TEST_F(CertificateChooser, CancelAndAClosedQuestionChooseNothing)
{
    // Row 1 is the private certificate and raises the question, for which no answer is queued. Row
    // 7 lies outside the list of three. Only the third choice ends the dialog.
    m_ui->QueueListChoice(ScriptedListChoice::OkOn(1));
    m_ui->QueueListChoice(ScriptedListChoice::OkOn(7));
    m_ui->QueueListChoice(ScriptedListChoice::Cancelled());
    TakeOut();
    EXPECT_EQ(Manager().SelectCertificate(), "");
    // The unanswered question counts as No; a row beyond the list as no row.
    ASSERT_EQ(m_ui->Messages().size(), 2u);
    EXPECT_EQ(m_ui->Messages()[1].caption, L"No Selection");
    const std::string out = TakeOut();
    EXPECT_EQ(out.substr(out.size() - NothingSelected.size()), NothingSelected);
}

TEST_F(CertificateChooser, WithoutAChooserTheSelectionIsCancelled)
{
    // Takes the place of the fixture's scripted interface and leaves none; the outcome must equal
    // a cancelled dialog, message included.
    Platform::ScopedUserInterface headless(nullptr);
    EXPECT_EQ(Manager().SelectCertificate(), "");
    const std::string out = TakeOut();
    EXPECT_EQ(out.substr(out.size() - NothingSelected.size()), NothingSelected);
}

TEST_F(CertificateChooser, AnEmptyStoreShowsNoDialog)
{
    // Removes the folder itself, so a missing store has to read as an empty one. With nothing
    // listed, the whole output can be compared.
    fs::remove_all(Store());
    EXPECT_EQ(Manager().SelectCertificate(), "");
    EXPECT_EQ(TakeOut(), "No certificates available for selection.\n");
    EXPECT_TRUE(m_ui->ListChoosers().empty());
}

namespace {

// A chooser that stays open until the test lets it go, and counts how many are
// open at once.
class HeldChooser : public Platform::ScriptedUserInterface {
public:
    DialogAnswer ShowListChooser(const Platform::ListChooserRequest&, const Platform::ListChooserConfirm&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_open;
        ++m_shown;
        m_mostOpen = std::max(m_mostOpen, m_open);
        m_changed.notify_all();
        // Waiting gives up the mutex, so WaitShown and ReleaseOne can run meanwhile. The bound
        // ends the wait if no release comes.
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released > 0; });
        // Uses up one release, so a single ReleaseOne lets one chooser return even if two were
        // open and both woke up.
        --m_released;
        --m_open;
        return DialogAnswer::Cancel;
    }

    // Waits (with a generous bound) until `count` choosers have been shown.
    bool WaitShown(int count, std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_shown never goes down, so closed choosers still count: a count of 2 means the second
        // one has appeared, whether or not the first is gone.
        return m_changed.wait_for(lock, bound, [&] { return m_shown >= count; });
    }

    void ReleaseOne()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_released;
        // Choosers and WaitShown share this condition variable; notify_one could wake a waiter
        // whose condition is still false and leave the right one asleep.
        m_changed.notify_all();
    }

    int MostOpen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mostOpen;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_open = 0;
    int m_shown = 0;
    int m_mostOpen = 0;
    int m_released = 0;
};

} // namespace

TEST_F(CertificateChooser, ASecondSelectionWaitsForTheFirst)
{
    auto held = std::make_shared<HeldChooser>();
    Platform::ScopedUserInterface installed(held);
    std::ostringstream out;
    std::ostringstream err;
    // Another manager object on the same store, with its own streams. The turn-taking must
    // therefore hold across managers, not just within one.
    CertificateManagerWindows second(Store(), out, err);

    std::thread first([this] { Manager().SelectCertificate(); });
    ASSERT_TRUE(held->WaitShown(1, std::chrono::seconds(60)));
    std::thread other([&second] { second.SelectCertificate(); });
    // While the first chooser is open the second one does not appear.
    EXPECT_FALSE(held->WaitShown(2, std::chrono::milliseconds(300)));
    held->ReleaseOne();
    EXPECT_TRUE(held->WaitShown(2, std::chrono::seconds(60)));
    held->ReleaseOne();
    first.join();
    other.join();
    // The 300 ms check above covers a short span; the peak covers the whole run and would be 2 if
    // both had ever been open together.
    EXPECT_EQ(held->MostOpen(), 1);
}
