/*
 * Tests the certificate.import command by importing certificates freshly made with openssl into a
 * JSON list file, then reading that file back both as raw text and through a Python script that
 * checks each entry with openssl. The fixture's helpers create certificates in the scratch folder,
 * run the import and list the stored subjects, and each test compares exit codes, output and file
 * contents. Several tests depend on call order, since a later import must find the entries an
 * earlier one wrote.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/commands/storagenode/PrivateInstallation.h"

namespace {

class CertificateImportTest : public PrivateInstallation {
protected:
    // A fresh self-signed certificate (and its key) made by the openssl tool.
    std::string MakeCertificate(const std::string& name) {
        // The key is written next to the certificate as name.key; RefusesBadInputAndKeepsTheList
        // reads good.key back to build a bundle, so this naming must stay as it is.
        const std::string key = m_scratch / (name + ".key");
        const std::string pem = m_scratch / (name + ".pem");
        // -nodes leaves the P-256 key unencrypted, so openssl asks for no passphrase. The -subj CN
        // is what ListedSubjects later reports, as "subject=CN = name".
        const testsupport::ProgramResult made = testsupport::RunProgram(
            {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
             "-nodes", "-keyout", key, "-out", pem, "-days", "2", "-subj", "/CN=" + name});
        // EXPECT rather than ASSERT records the failure but still returns the path, so a later
        // import fails on the missing file instead of the test stopping here.
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return pem;
    }

    // The list file need not exist beforehand: in the first test the first import creates it and
    // still exits 0.
    testsupport::ProgramResult Import(const std::string& certificate, const std::string& json) {
        return Run({"certificate.import", "-certificate-file", certificate, "-json-file", json});
    }

    // The certificate texts of the file as Python's json reads them, one
    // per line, each checked to be an X.509 certificate by openssl.
    std::vector<std::string> ListedSubjects(const std::string& json) {
        // The script asserts that the top-level object holds exactly the key certificates.
        // check=True makes any entry that openssl cannot parse end the script with a nonzero exit,
        // which the EXPECT below catches.
        const std::string script =
            "import json,subprocess,sys\n"
            "d=json.load(open(sys.argv[1]))\n"
            "assert list(d)==['certificates'],d\n"
            "for c in d['certificates']:\n"
            "  print(subprocess.run(['openssl','x509','-noout','-subject'],input=c.encode(),"
            "check=True,capture_output=True).stdout.decode().strip())\n";
        const testsupport::ProgramResult read =
            testsupport::RunProgram({"/usr/bin/python3", "-c", script, json});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        std::vector<std::string> subjects;
        size_t start = 0;
        // Splits on newlines; text after the last newline is dropped, which loses nothing because
        // print ends every line. Empty output gives an empty vector.
        for (size_t end = read.out.find('\n'); end != std::string::npos; end = read.out.find('\n', start)) {
            subjects.push_back(read.out.substr(start, end - start));
            start = end + 1;
        }
        return subjects;
    }
};

TEST_F(CertificateImportTest, AddsEachCertificateOnceInImportOrder) {
    const std::string json = m_scratch / "trusted.json";
    const std::string first = MakeCertificate("first");
    const std::string second = MakeCertificate("second");

    testsupport::ProgramResult result = Import(first, json);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // One compact line: the escaped text of the file as it was.
    std::string escaped;
    // Only newlines are escaped, since PEM text holds no quotes or backslashes; the expected file
    // is one compact line ending in a newline.
    for (char c : testsupport::ReadTextFile(first))
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    EXPECT_EQ(testsupport::ReadTextFile(json), "{\"certificates\":[\"" + escaped + "\"]}\n");

    // Importing second and then first again: the duplicate must print the notice, leave the file
    // byte-identical, and keep the order first, second.
    ASSERT_EQ(Import(second, json).exitCode, 0);
    const std::string before = testsupport::ReadTextFile(json);
    result = Import(first, json);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Certificate already imported.\n");
    EXPECT_EQ(testsupport::ReadTextFile(json), before);
    EXPECT_EQ(ListedSubjects(json), (std::vector<std::string>{"subject=CN = first", "subject=CN = second"}));
}

TEST_F(CertificateImportTest, SameCertificateWithOtherLineEndsIsAnotherText) {
    const std::string json = m_scratch / "trusted.json";
    // A CRLF copy of the same certificate counts as a new entry, so entries are compared as text
    // rather than by their decoded content.
    const std::string lf = MakeCertificate("lines");
    std::string crlfText;
    for (char c : testsupport::ReadTextFile(lf))
        crlfText += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string crlf = m_scratch / "lines-crlf.pem";
    WriteTestFile(crlf, crlfText);

    ASSERT_EQ(Import(lf, json).exitCode, 0);
    const testsupport::ProgramResult second = Import(crlf, json);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(ListedSubjects(json).size(), 2u);
}

// A list file with nothing worth keeping is started afresh.
TEST_F(CertificateImportTest, EmptyListFilesTakeTheCertificate) {
    const std::string certificate = MakeCertificate("fresh");
    // Covers an empty file, an empty object, whitespace only and an empty list; the same path is
    // rewritten before each import.
    for (const std::string& content : {std::string(), std::string("{}"), std::string(" \n"),
                                       std::string("{\"certificates\":[]}")}) {
        const std::string json = m_scratch / "trusted.json";
        WriteTestFile(json, content);
        const testsupport::ProgramResult result = Import(certificate, json);
        ASSERT_EQ(result.exitCode, 0) << "[" << content << "] " << result.err;
        EXPECT_EQ(ListedSubjects(json), std::vector<std::string>{"subject=CN = fresh"}) << content;
    }
}

// Every refusal names the file, exits 1 and leaves the list as it was.
TEST_F(CertificateImportTest, RefusesBadInputAndKeepsTheList) {
    const std::string good = MakeCertificate("good");
    const std::string keyAndCertificate = m_scratch / "bundle.pem";
    WriteTestFile(keyAndCertificate,
                  testsupport::ReadTextFile(m_scratch / "good.key") + testsupport::ReadTextFile(good));
    const std::string plain = m_scratch / "plain.txt";
    WriteTestFile(plain, "not a certificate\n");
    const std::string empty = m_scratch / "empty.pem";
    WriteTestFile(empty, "");
    std::string broken = testsupport::ReadTextFile(good);
    // Changes the middle character and inserts "!!" at the midpoint, so the base64 body no longer
    // decodes.
    broken[broken.size() / 2] = broken[broken.size() / 2] == 'A' ? 'B' : 'A';
    broken.insert(broken.size() / 2, "!!");
    const std::string damaged = m_scratch / "damaged.pem";
    WriteTestFile(damaged, broken);

    const std::string listed = "{\"certificates\":[\"kept\"]}\n";
    struct Case {
        std::string certificate;
        std::string list;
        std::string named;
    };
    // The first six cases break the certificate input (missing, empty, not PEM, key plus
    // certificate, damaged, a folder) and must name that path. The last four break the list (not
    // JSON, array at top, certificates not an array, a non-string entry) and must name
    // trusted.json.
    const std::vector<Case> cases = {
        {m_scratch / "missing.pem", listed, "missing.pem"},
        {empty, listed, "empty.pem"},
        {plain, listed, "plain.txt"},
        {keyAndCertificate, listed, "bundle.pem"},
        {damaged, listed, "damaged.pem"},
        {m_scratch.Path(), listed, m_scratch.Path()},
        {good, "certificates: kept", "trusted.json"},
        {good, "[\"kept\"]", "trusted.json"},
        {good, "{\"certificates\":\"kept\"}", "trusted.json"},
        {good, "{\"certificates\":[\"kept\",7]}", "trusted.json"},
    };
    for (const Case& c : cases) {
        const std::string json = m_scratch / "trusted.json";
        WriteTestFile(json, c.list);
        const testsupport::ProgramResult result = Import(c.certificate, json);
        EXPECT_EQ(result.exitCode, 1) << c.certificate << " " << c.list;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        // The list must stay byte for byte as written, even though "kept" is not a real
        // certificate and the refusal comes before any write.
        EXPECT_EQ(testsupport::ReadTextFile(json), c.list);
    }
}

TEST_F(CertificateImportTest, WriteFailuresAreReportedAndKeepTheOldList) {
    const std::string certificate = MakeCertificate("blocked");
    // A missing parent folder is reported, not created.
    const testsupport::ProgramResult noFolder = Import(certificate, m_scratch / "absent/trusted.json");
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("absent/trusted.json"), std::string::npos) << noFolder.err;

    // A folder the user may read but not write.
    testsupport::TempFolder locked;
    const std::string json = locked / "trusted.json";
    WriteTestFile(json, "{\"certificates\":[\"kept\"]}\n");
    ::chmod(json.c_str(), 0644);
    locked.OpenToEveryone();
    ::chmod(locked.Path().c_str(), 0555);
    ::chmod(certificate.c_str(), 0644);
    // Run as nobody, who may read both files but, with the list at 0644 and the folder at 0555,
    // can neither rewrite the list nor create a file beside it.
    const testsupport::ProgramResult refused =
        RunAsNobody({"certificate.import", "-certificate-file", certificate, "-json-file", json});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_EQ(testsupport::ReadTextFile(json), "{\"certificates\":[\"kept\"]}\n");
}

}  // namespace
