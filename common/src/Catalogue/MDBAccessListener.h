#pragma once
// Receives the failures of the material database (CDBAccess) and of the statement
// functions that the localisation database shares with it.

class MDBAccessListener {
public:
    // The codes the database reports.
    static constexpr int kStatementFailed = 1; // message: SQLite's error text
    static constexpr int kUserDataNotSerialized = 2; // message: "Could not serialize user data"

    // message is valid only during the call.
    virtual void OnResult(int code, const char* message) = 0;
    virtual ~MDBAccessListener() = default;
};
