#include "core/util/EncryptedFileRawReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/util/FileReadStreams.h"
#include "platform/SystemError.h"

namespace {

// Pushes a text in chunks of a fixed size and remembers what the callback answered.
class FakeExporter : public IRawFileExporter {
public:
    struct Record {
        std::vector<int32_t> answers;
        int openCalls = 0;
        bool closed = false;
    };

    FakeExporter(std::string data, uint32_t chunk, std::shared_ptr<Record> record, int failingOpens = 0,
                 int32_t openError = 32, int32_t exportResult = 0)
        : m_data(std::move(data)), m_chunk(chunk), m_record(std::move(record)), m_failingOpens(failingOpens),
          m_openError(openError), m_exportResult(exportResult) {}

    int32_t Open(const PathSource&, bool) override {
        ++m_record->openCalls;
        return m_record->openCalls <= m_failingOpens ? m_openError : 0;
    }
    int32_t Export(const Callback& callback) override {
        for (size_t offset = 0; offset < m_data.size(); offset += m_chunk) {
            const uint32_t length = static_cast<uint32_t>(std::min<size_t>(m_chunk, m_data.size() - offset));
            const int32_t answer = callback(reinterpret_cast<const uint8_t*>(m_data.data()) + offset, length);
            m_record->answers.push_back(answer);
            if (answer != 0) {
                return answer;
            }
        }
        return m_exportResult;
    }
    void Close() override { m_record->closed = true; }

private:
    std::string m_data;
    uint32_t m_chunk;
    std::shared_ptr<Record> m_record;
    int m_failingOpens;
    int32_t m_openError;
    int32_t m_exportResult;
};

const std::string kData = "0123456789abcdefghijklmnopqrstuvwxyz";

void NoSleep(int64_t) {}

}  // namespace

TEST(EncryptedFileRawReaderTest, DeliversTheExportForAnyPieceSizes) {
    for (uint32_t chunk : {1u, 5u, 36u, 100u}) {
        for (uint64_t piece : {uint64_t{1}, uint64_t{7}, uint64_t{64}}) {
            auto record = std::make_shared<FakeExporter::Record>();
            std::string read;
            {
                EncryptedFileRawReader reader(PathSource("/x"), false, 3, 1,
                                              std::make_unique<FakeExporter>(kData, chunk, record), &NoSleep);
                std::vector<char> buffer(piece);
                for (;;) {
                    const ReadResult result = reader.Read(buffer.data(), piece);
                    if (result.Type == ReadResult::End) {
                        break;
                    }
                    read.append(buffer.data(), result.Size);
                }
                EXPECT_EQ(reader.Read(buffer.data(), piece).Type, ReadResult::End);
            }
            EXPECT_EQ(read, kData) << chunk << " " << piece;
            EXPECT_TRUE(record->closed);
        }
    }
}

TEST(EncryptedFileRawReaderTest, SkipsCopyNothingAndEndingEarlyStopsTheExport) {
    auto record = std::make_shared<FakeExporter::Record>();
    {
        EncryptedFileRawReader reader(PathSource("/x"), false, 3, 1,
                                      std::make_unique<FakeExporter>(kData, 4, record), &NoSleep);
        EXPECT_EQ(reader.Skip(10).Size, 10u);
        char buffer[3];
        ASSERT_EQ(reader.Read(buffer, 3).Size, 3u);
        EXPECT_EQ(std::string(buffer, 3), "abc");
    }
    ASSERT_FALSE(record->answers.empty());
    EXPECT_EQ(record->answers.back(), 995);
    EXPECT_TRUE(record->closed);

    auto untouched = std::make_shared<FakeExporter::Record>();
    { EncryptedFileRawReader reader(PathSource("/x"), false, 3, 1, std::make_unique<FakeExporter>(kData, 4, untouched), &NoSleep); }
    EXPECT_TRUE(untouched->closed);
}

TEST(EncryptedFileRawReaderTest, OpenRetriesAndExportFailures) {
    auto record = std::make_shared<FakeExporter::Record>();
    std::vector<int64_t> sleeps;
    {
        EncryptedFileRawReader reader(PathSource("/x"), false, 3, 2, std::make_unique<FakeExporter>(kData, 4, record, 2),
                                      [&sleeps](int64_t ms) { sleeps.push_back(ms); });
    }
    EXPECT_EQ(record->openCalls, 3);
    EXPECT_EQ(sleeps, (std::vector<int64_t>{2000, 2000}));

    auto limited = std::make_shared<FakeExporter::Record>();
    EXPECT_THROW(EncryptedFileRawReader(PathSource("/x"), false, 2, 1,
                                        std::make_unique<FakeExporter>(kData, 4, limited, 2), &NoSleep),
                 FileReadStreamException);
    EXPECT_EQ(limited->openCalls, 2);

    auto denied = std::make_shared<FakeExporter::Record>();
    EXPECT_THROW(EncryptedFileRawReader(PathSource("/x"), false, 3, 1,
                                        std::make_unique<FakeExporter>(kData, 4, denied, 1, 5), &NoSleep),
                 Exception);
    EXPECT_EQ(denied->openCalls, 1);

    auto failing = std::make_shared<FakeExporter::Record>();
    EncryptedFileRawReader reader(PathSource("/x"), false, 3, 1,
                                  std::make_unique<FakeExporter>("abc", 4, failing, 0, 0, 1117), &NoSleep);
    char buffer[10];
    EXPECT_THROW(
        {
            reader.Read(buffer, 10);
            reader.Read(buffer, 10);
        },
        FileReadStreamException);
}

TEST(EncryptedFileRawReaderTest, TheSystemExporterSaysNoFileIsEncrypted) {
    auto exporter = CreateSystemRawFileExporter();
    EXPECT_EQ(exporter->Open(PathSource("/x"), false), platform::Win32Error::FileNotEncrypted);
    try {
        EncryptedFileRawReader reader(PathSource("/x"), false, 3, 1, CreateSystemRawFileExporter(), &NoSleep);
        FAIL();
    } catch (const FileReadStreamException& error) {
        EXPECT_EQ(std::string(error.what()), "The specified file is not encrypted.");
    }
}
