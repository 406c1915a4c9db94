#include "commands/storagenode/CertificateImportCommand.h"

#include <json/json.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "commands/storagenode/PemCertificates.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"

namespace {

const char kDefaultCertificatesFile[] = "certificates";
const char kCertificatesMember[] = "certificates";
const char kAlreadyImported[] = "Certificate already imported.";

[[noreturn]] void ThrowImportFailure(const std::string& path, const std::string& reason) {
    ThrowException101(MessageStream() << "Cannot import certificate: \"" << path << "\" " << reason);
}

std::string ReadCertificate(const std::string& path) {
    std::string text;
    if (!FileSystemHelper::IsRegularFile(path) || !FileSystemHelper::ReadWholeFile(path, text)) {
        ThrowImportFailure(path, "cannot be read");
    }
    std::string reason;
    if (!IsPemCertificateText(text, reason)) ThrowImportFailure(path, "is refused: " + reason);
    return text;
}

// The trust list as it stands. Anything but a well-formed list is refused
// rather than replaced, so a damaged file never loses the certificates in it.
Json::Value ReadCertificatesDocument(const std::string& path) {
    Json::Value document(Json::objectValue);
    if (!FileSystemHelper::Exists(path)) return document;
    std::string text;
    if (!FileSystemHelper::IsRegularFile(path) || !FileSystemHelper::ReadWholeFile(path, text)) {
        ThrowImportFailure(path, "cannot be read");
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return document;

    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &document, &errors)) {
        ThrowImportFailure(path, "is not a JSON document: " + errors);
    }
    if (!document.isObject()) ThrowImportFailure(path, "is not a JSON object");
    if (!document.isMember(kCertificatesMember)) return document;
    const Json::Value& list = document[kCertificatesMember];
    if (!list.isArray()) ThrowImportFailure(path, "has a \"certificates\" member that is not an array");
    for (const Json::Value& element : list) {
        if (!element.isString()) ThrowImportFailure(path, "has a certificate that is not a string");
    }
    return document;
}

}  // namespace

CertificateImportCommand::CertificateImportCommand() {
    CommandLine::AddStringArgument(m_arguments, "certificate-file",
                                   &CertificateImportCommandArguments::certificateFile)
        .ValueName("<PATH>")
        .Description("Certificate file in PEM format to import.");
    CommandLine::AddStringArgument(m_arguments, "json-file",
                                   &CertificateImportCommandArguments::jsonFile)
        .ValueName("<PATH>")
        .Optional()
        .Description("Output file in JSON format containing array of trusted certificates.");
}

std::string CertificateImportCommand::Description(bool) const {
    return "Import trusted certificate.";
}

void CertificateImportCommand::Execute(bool, const CertificateImportCommandArguments& record) {
    const std::string jsonPath = record.jsonFile.empty() ? kDefaultCertificatesFile : record.jsonFile;
    Json::Value document = ReadCertificatesDocument(jsonPath);
    const std::string certificate = ReadCertificate(record.certificateFile);

    Json::Value& list = document[kCertificatesMember];
    if (list.isNull()) list = Json::Value(Json::arrayValue);
    for (const Json::Value& element : list) {
        if (element.asString() == certificate) {
            std::cout << kAlreadyImported << std::endl;
            LogRecordStart(LogLevel::Log) << kAlreadyImported;
            return;
        }
    }
    list.append(Json::Value(certificate));

    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, document) + "\n";
    // Replaced as a whole: a failed write leaves the old list in place.
    if (!FileSystemHelper::WriteWholeFile(jsonPath, text)) ThrowImportFailure(jsonPath, "cannot be written");
}
