#pragma once
// The 64-bit status of the utility library and the core bridge: 0 is success;
// a failure carries its code in the low 32 bits and, in the high 32 bits, the
// system error number read right after the failing call, a stage number, or 0.
typedef unsigned long long Status64;

constexpr Status64 ERR_NULL_ARGUMENT = 0x101;       // file functions: a required argument is null
constexpr Status64 ERR_ALLOC_FAILED = 0x106;        // file compare: block buffers not allocated
constexpr Status64 ERR_EMPTY_TEXT = 0x109;          // string split: text or separator empty
constexpr Status64 ERR_OUT_OF_MEMORY = 0x10E;       // file copy: copy buffer not allocated
constexpr Status64 ERR_NOT_FOUND = 0x110;           // string split: no separator found
constexpr Status64 ERR_CONTENT_UNAVAILABLE = 0x113; // core content wait: the item cannot become ready
constexpr Status64 ERR_TIMEOUT = 0x114;             // core content wait: out of time

constexpr Status64 ERR_CORE_LOAD_FAILED = 0x201;      // core library in none of its folders
constexpr Status64 ERR_CORE_FUNCTION_MISSING = 0x211; // core function unavailable: nothing to call
constexpr Status64 ERR_CORE_EXCEPTION = 0x212;        // the core call threw

constexpr Status64 ERR_FILE_SIZE_FAILED = 0x1100;     // a source file's size could not be read
constexpr Status64 ERR_FILE_OPEN_FAILED = 0x1101;     // a file could not be opened or created
constexpr Status64 ERR_FILE_SOURCE_EMPTY = 0x1102;    // copy: the source file is empty
constexpr Status64 ERR_FILE_READ_FAILED = 0x1103;     // a read failed
constexpr Status64 ERR_FILE_SEEK_FAILED = 0x1105;     // a seek failed
constexpr Status64 ERR_FILE_WRITE_FAILED = 0x1106;    // a write failed
constexpr Status64 ERR_FILE_COPY_FAILED = 0x1107;     // a copy, rename or clearing step failed (stage above)
constexpr Status64 ERR_FILE_DELETE_DEFERRED = 0x1108; // renamed aside, deleted at the next restart
constexpr Status64 ERR_FILE_CONTENT_DIFFERS = 0x110B; // compare: the files differ in a byte
constexpr Status64 ERR_PATH_SPLIT_FAILED = 0x1116;    // a path could not be split into its pieces
constexpr Status64 ERR_FILE_SIZE_DIFFERS = 0x111E;    // compare: sizes or block lengths differ
constexpr Status64 ERR_PATH_TOO_LONG = 0x1122;        // a generated path reached 260 characters
constexpr Status64 ERR_RECORD_REFUSED = 0x1123;       // profile records: a text the file cannot hold as it is
constexpr Status64 ERR_STORE_BUSY = 0x1124;           // profile records: the store's turn not had in time
constexpr Status64 ERR_DIR_CREATE_FAILED = 0x11D0;    // a folder of the chain could not be created

constexpr Status64 ERR_SID_CACHE_UNREADABLE = 0xE0030; // machine SID: neither account data nor cache readable
constexpr Status64 ERR_SID_DATA_UNREADABLE = 0xE0031;  // machine SID: account data value unreadable
constexpr Status64 ERR_SID_DATA_TOO_SHORT = 0xE0032;   // machine SID: account data value too short
