/*
 * The constructor empties a static list and installs a hook that appends to it, and the destructor
 * removes the hook before it walks the list. List and hook are shared by the whole process, so two
 * recorders must not overlap: the second would clear the first one's entries.
 */
#pragma once
// Records every unbuffered transfer while it lives and checks, when it ends,
// that each moved whole blocks from aligned memory at an aligned position.
#include "file/FileHelper.h"

#include <gtest/gtest.h>

#include <vector>

class TransferRecorder {
public:
    static const unsigned int kSector = 4096;

    TransferRecorder()
    {
        Transfers().clear();
        File_SetNoBufferTransferHook(Record);
    }
    TransferRecorder(const TransferRecorder&) = delete;
    TransferRecorder& operator=(const TransferRecorder&) = delete;
    ~TransferRecorder()
    {
        File_SetNoBufferTransferHook(nullptr);
        for (const NoBufferTransfer& t : Transfers()) {
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(t.address) % kSector) << "unaligned memory";
            // Length and offset must be multiples of 4096: 8192 passes, 4608 leaves 512 and fails
            // the running test.
            EXPECT_EQ(0u, t.length % kSector) << "not whole blocks: " << t.length;
            EXPECT_EQ(0u, t.offset % kSector) << "unaligned position: " << t.offset;
        }
    }

    static std::vector<NoBufferTransfer>& Transfers()
    {
        static std::vector<NoBufferTransfer> transfers;
        return transfers;
    }
    static size_t Writes()
    {
        size_t n = 0;
        for (const NoBufferTransfer& t : Transfers()) n += t.write ? 1 : 0;
        return n;
    }

private:
    static void Record(const NoBufferTransfer& transfer) { Transfers().push_back(transfer); }
};
