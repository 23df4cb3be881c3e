#pragma once
// Receives the error texts of the database statement functions (CDBAccess).

class MDBAccessListener {
public:
    // code is 1 for a failed statement; message is SQLite's error text.
    virtual void OnDBAccessResult(int code, const char* message) = 0;
    virtual ~MDBAccessListener() = default;
};
