// KexFile over the RTOS file calls, served here by the host backend.
#include "resources/KexFile.h"
#include "tools/common/KexHostIo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The ten bytes 0 to 9 served as "ten.bin". Each byte equals its own offset, so the first byte of
// a read shows where the file position stood.
const unsigned char kBytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Each test starts with the file system mounted, "ten.bin" in memory and an empty I/O log.
// TearDown passes an empty name and no data to KexHostSetMemoryFile.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KexHostSetFileSystemMounted(true);
        KexHostSetMemoryFile("ten.bin", kBytes, sizeof(kBytes));
        // The log is cleared after the setup calls, so it holds only the host calls the test
        // itself makes.
        KexHostIoLog().clear();
    }
    void TearDown() override { KexHostSetMemoryFile("", nullptr, 0); }
};

TEST_F(FileTest, ModeBitsBecomeTheModeStringAndThePathIsRootedOnTheFirstFileSystem)
{
    // Mode is the bit set given to Open, Expected is the fopen mode string the host log should
    // show, and Kept is what GetMode should report. For example, 0x00 is expected to open with "r"
    // and be kept as 0x01, and 0x84 is expected to open with "w" and be kept as 0x04.
    struct Case { KEXUINT Mode; const char* Expected; KEXUINT Kept; };
    const Case Cases[] = {
        {0x00, "r", 0x01},  {0x40, "rb", 0x41},  {0x41, "rb", 0x41},
        {0x06, "r+", 0x06}, {0x84, "w", 0x04},   {0x08, "w+", 0x08},
        {0x30, "a", 0x30},  {0x60, "a+b", 0x60}, {0x7F, "rb", 0x7F},
    };
    for (const Case& c : Cases) {
        KexHostIoLog().clear();
        KexFile File;
        File.Open("ten.bin", c.Mode);
        // The emptiness check comes before [0], so an Open that logs nothing fails here rather
        // than indexing an empty log.
        ASSERT_FALSE(KexHostIoLog().empty()) << c.Mode;
        EXPECT_EQ(KexHostIoLog()[0], std::string("fopen h:ten.bin ") + c.Expected) << c.Mode;
        EXPECT_EQ(File.GetMode(), c.Kept) << c.Mode;
    }
}

TEST_F(FileTest, BadNamesAndAMissingFileSystemFailWithoutOpening)
{
    KexFile File;
    // A null name, an empty name and a 256-character name are all refused, and the log stays
    // empty, so none of them reaches a host call.
    EXPECT_FALSE(File.Open(nullptr, KEX_FILE_READ));
    EXPECT_FALSE(File.Open("", KEX_FILE_READ));
    EXPECT_FALSE(File.Open(std::string(256, 'x').c_str(), KEX_FILE_READ));
    EXPECT_TRUE(KexHostIoLog().empty());

    KexHostSetFileSystemMounted(false);
    EXPECT_FALSE(File.Open("ten.bin", KEX_FILE_READ));
    EXPECT_TRUE(KexHostIoLog().empty());
    EXPECT_FALSE(File.IsOpen());

    // 255 characters is a legal name; the file just does not exist.
    KexHostSetFileSystemMounted(true);
    // Unlike 256 characters, 255 passes the name check: exactly one fopen is logged, and the name
    // is kept even though the open fails.
    EXPECT_FALSE(File.Open(std::string(255, 'x').c_str(), KEX_FILE_READ));
    EXPECT_EQ(KexHostIoLog().size(), 1u);
    EXPECT_STREQ(File.GetFileName(), std::string(255, 'x').c_str());
}

TEST_F(FileTest, ClosedFileReadsNothingAndCannotSeek)
{
    KexFile File;
    unsigned char Buf[4];
    EXPECT_EQ(File.Read(Buf, 4), 0u);
    EXPECT_FALSE(File.Seek(0, KEX_SEEK_BEGIN));
    ASSERT_TRUE(File.Open("ten.bin", KEX_FILE_READ | KEX_FILE_BINARY));
    File.Close();
    EXPECT_FALSE(File.IsOpen());
    // After Close the name is gone (nullptr), while the failed open above left its name in place.
    EXPECT_EQ(File.GetFileName(), nullptr);
    EXPECT_EQ(File.Read(Buf, 4), 0u);
}

TEST_F(FileTest, ReadRecordsCountsWholeRecordsOnly)
{
    KexFile File;
    ASSERT_TRUE(File.Open("ten.bin", 0x41));
    unsigned char Buf[12] = {};
    // Three records of 4 bytes are asked of a 10-byte file. Bytes 0 to 7 make two whole records,
    // so the result is 2. Buf[9] == 9 shows that the partial third record's bytes still land in
    // Buf[8..9]; they are just not counted.
    EXPECT_EQ(File.ReadRecords(Buf, 4, 3), 2u);
    EXPECT_EQ(Buf[9], 9);
    EXPECT_EQ(File.ReadRecords(Buf, 4, 3), 0u);  // at the end
    // A null buffer, a zero record size and a zero count each give 0.
    EXPECT_EQ(File.ReadRecords(nullptr, 4, 3), 0u);
    EXPECT_EQ(File.ReadRecords(Buf, 0, 3), 0u);
    EXPECT_EQ(File.ReadRecords(Buf, 4, 0), 0u);
}

TEST_F(FileTest, SeekMapsTheOriginsAndStepsBack)
{
    KexFile File;
    ASSERT_TRUE(File.Open("ten.bin", 0x41));
    unsigned char Buf[4];
    // After two reads of 4 bytes the position is 8. Buf[0] == 4 shows the second read began at
    // offset 4. Seeking -4 from the current position returns to 4, so the next read starts with 4
    // again.
    ASSERT_EQ(File.Read(Buf, 4), 4u);
    ASSERT_EQ(File.Read(Buf, 4), 4u);
    EXPECT_EQ(Buf[0], 4);
    EXPECT_TRUE(File.Seek(-4, KEX_SEEK_CURRENT));
    ASSERT_EQ(File.Read(Buf, 4), 4u);
    EXPECT_EQ(Buf[0], 4);

    // Each seek origin is expected to be logged as "fseek <origin> <offset>". The last three cases
    // give bit sets other than the three named origins, and each is expected to log the origin
    // shown beside it.
    struct Case { KEXUINT Start; const char* Logged; };
    const Case Cases[] = {
        {KEX_SEEK_BEGIN, "fseek 1 0"}, {KEX_SEEK_CURRENT, "fseek 2 0"},
        {KEX_SEEK_END, "fseek 3 0"}, {0x06, "fseek 2 0"}, {0x00, "fseek 1 0"},
        {0x08, "fseek 1 0"},
    };
    for (const Case& c : Cases) {
        KexHostIoLog().clear();
        EXPECT_TRUE(File.Seek(0, c.Start));
        ASSERT_EQ(KexHostIoLog().size(), 1u);
        EXPECT_EQ(KexHostIoLog()[0], c.Logged);
    }
    // A position before the start of the file is refused.
    EXPECT_FALSE(File.Seek(-1, KEX_SEEK_BEGIN));
}

TEST_F(FileTest, OpenOnAnOpenFileClosesItFirst)
{
    KexFile File;
    ASSERT_TRUE(File.Open("ten.bin", 0x41));
    KexHostIoLog().clear();
    // The second Open must log an fclose first. Size() == 10 then shows the reopened file is
    // usable.
    ASSERT_TRUE(File.Open("ten.bin", 0x41));
    ASSERT_GE(KexHostIoLog().size(), 2u);
    EXPECT_EQ(KexHostIoLog()[0], "fclose");
    EXPECT_EQ(File.Size(), 10);
}

}  // namespace
