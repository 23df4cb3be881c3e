#pragma once
// The codes of the KXExceptions that the zip archive throws and of the results
// it returns, each named once here for sources and tests alike. Failures without
// a code of their own carry 0 and are told apart by their message. Where callers
// see one number for several causes, each cause has its own name for that number.
namespace ZipErrors {

// FindEntry and RemoveEntry: no member of that name.
inline constexpr int NoSuchMember = -1;
// A name or a block of extra fields does not fit its header's 16-bit length.
inline constexpr int TooLongForHeader = -3;
// The write test: the archive file cannot be opened for writing.
inline constexpr int NotWritable = -5;
// The write test: the archive's folder cannot take the temporary file of a save.
inline constexpr int FolderNotWritable = -6;
// A negative member index, or one past the end of its list.
inline constexpr int BadIndex = -6;
// The security provider answered that the password is too long.
inline constexpr int PasswordTooLong = -6;
// A decryption header of strong encryption longer than the largest one read.
inline constexpr int DecryptionHeaderTooLong = -8;
// A digital signature record shorter than its size says.
inline constexpr int ShortSignature = -16;
// The archive is damaged: no end record, no ZIP64 record where the locator
// points, a directory or local header that cannot be reached, a header with the
// wrong signature or without its AES field, an encryption field that does not
// fit a central header.
inline constexpr int BadArchive = -18;
// The directory lists members whose data overlap (a member's local header lies
// inside another member's header or data).
inline constexpr int OverlappingMembers = -18;
// Opening failed with an exception other than a KXException.
inline constexpr int OtherOpenFailure = -999;
// Deleting an unreadable archive (delete-on-open-error) failed.
inline constexpr int DeleteFailed = 5;
// Close: saving failed.
inline constexpr int CloseFailed = 14;
// Saving: the temporary file could not be renamed over the archive.
inline constexpr int SaveFailed = 15;
// The archive could not be opened, and the cause carried no code.
inline constexpr int NotOpened = 4864;

// Member data.
// The password does not match the member's password verifier.
inline constexpr int InvalidPassword = -1380001;
// The AES authentication code at the member's end does not match its data.
inline constexpr int AuthenticationFailed = -1380003;
// The CRC-32 or the size of the member's data does not match its directory entry.
inline constexpr int VerificationFailed = -1380004;
// A compression method other than stored (0) and deflated (8).
inline constexpr int UnsupportedCompression = -1380005;
// The security provider gave no password.
inline constexpr int PasswordNotSupplied = -1380007;

} // namespace ZipErrors
