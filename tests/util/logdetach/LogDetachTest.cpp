// Once the module detaches, a rotation still moves the full log to its
// backup but starts no archiving thread into code about to be unloaded.
// Detaching cannot be undone: a process of its own.
#include "RotationFixture.h"

namespace logtest {
namespace {

TEST_F(LogRotation, NoArchivingThreadStartsOnceTheModuleDetaches)
{
    Log_ModuleDetaching();
    const std::string old = OldText(kMb, 'd');
    PrepareLog(old);
    Line(L"while detaching");

    EXPECT_EQ(0u, Log_ArchiveThreadsRunning());
    EXPECT_EQ(old, ReadBytes(m_x86 + Backup(0) + L".txt")) << "the backup text stays";
    EXPECT_EQ(1u, SplitLines(ReadBytes(m_logPath)).size());
    EXPECT_TRUE(Reported(L"archive thread errNo:")) << Debug();
    EXPECT_FALSE(Exists(m_record)) << "no archiver started";
}

} // namespace
} // namespace logtest
