#pragma once
// Every wait of the add-on framework in one table, so that no wait is written
// twice and none can hang a test: release builds keep the values below; a test
// may scale the whole table down (ScaleForTests) so that a wait that would hang
// fails its test instead. Every wait in milliseconds; 0 means without limit.
#include "Library/DLLExport.h"

struct DLLExport AddonWaits {
    // A sender of a main-thread message waits for its answer.
    int mainThreadSend = 0;
    // GetUIDHash waits for the machine-identity worker.
    int uidHash = 35000;
    // A launched bridge shows its window.
    int bridgeWindow = 300000;
    // A bridge asked to end exits.
    int bridgeExit = 3000;
    // The bridge's IPC_LISTEN long poll.
    int ipcListen = 10000;
    // Status long polls ("listen" and "event").
    int listenAndEvent = 30000;
    // The system-wide plug-in update lock.
    int pluginLock = 300000;
    // The plug-in runner starts.
    int runnerStart = 31000;
    // A plug-in runner ended to free the library it holds has exited (and so
    // released the library's file).
    int runnerExit = 5000;
    // A plug-in runner delivers its whole answer to one request. A runner that
    // has neither answered nor ended by then is ended, and the run fails as a
    // failed read; as long as the plug-in update lock is waited for, since a
    // plug-in may compute for minutes (anchors of a large building). The plug-in
    // service's run of a plug-in, in place of a runner, is whole within it too.
    int runnerAnswer = 300000;
    // A plug-in library loads and reports its version and revision in the check
    // program (Plugins/PluginLibraryCheck.h); a check that has not ended by then
    // is ended and the library left out. Loading and two calls take milliseconds:
    // the rest allows for a busy machine. Scaled for tests, it stays 2 s at least.
    int pluginCheck = 10000;
    // The items-version check.
    int items = 900000;
    // One query to a service of the maker (the plug-in check list, the items
    // check, the signing-stamps request) is whole within this, however slowly the service
    // sends its answer: such an answer is a few kilobytes. A plug-in update run,
    // and a configuration change that waits for it, waits no longer for its check
    // list. Scaled for tests, it stays 2 s at least.
    int serviceQuery = 20000;
    // A download of the file routes or of a plug-in update is whole, however
    // slowly its server sends (stopping the add-on ends it sooner).
    int download = 1800000;
    // A worker thread joins at shutdown.
    int threadJoin = 300000;
    // A plain-function host answers an HTTP request it took (a progress report
    // starts the count again), and closes the body stream of a delayed answer.
    int hostAnswer = 300000;

    // The table in use.
    static AddonWaits Current();
    // Test builds only: every limited wait divided by divisor (at least 1 ms
    // each); 1 restores the release values.
    static void ScaleForTests(int divisor);
};
