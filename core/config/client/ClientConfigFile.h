#pragma once

#include <mutex>
#include <string>

#include "core/config/Settings.h"

// A backup client's configuration file as one store of parameter values.
class IClientConfig {
public:
    // Writes the values of source that belong in the file and differ from it.
    virtual void WriteAll(const Settings& source) = 0;
    // The whole file by parameter name; secrets plain, booleans normalised.
    virtual Settings ReadAll() = 0;
    virtual ~IClientConfig() = default;
};

// The "config.ini" of one client installation. Reads go section by section
// through the configuration-file layer, so secrets come back plain however
// they were stored; writes go key by key through it, so secrets are stored
// scrambled. A file that is missing or cannot be parsed reads as empty.
class ClientConfigFile : public IClientConfig {
public:
    // rewritePlainSecrets: secrets found unscrambled are stored scrambled
    // while reading. brandingPath: the branding file that decides whether
    // the encryption-key hash is written (empty: the default one).
    ClientConfigFile(std::string path, bool rewritePlainSecrets,
                     std::string brandingPath = std::string());

    // Throws when a value could not be written (the file keeps what it had
    // before that value) or when the branding file cannot be loaded.
    void WriteAll(const Settings& source) override;
    Settings ReadAll() override;
    void ReadSection(const std::string& section, Settings& target);

    // Sets every (key, value) of values in the section, in key order; an
    // empty store leaves the file untouched. Throws on a failed write.
    void WriteSectionValues(const std::string& section, const Settings& values);

private:
    void WriteValue(const std::string& section, const std::string& key, const std::string& value);

    std::string m_path;
    bool m_rewritePlainSecrets;
    std::string m_brandingPath;
    std::mutex m_mutex;
};

// The reading and the writing side are one object: both serialise on its
// mutex, and the writer reads the file first to write only what differs.
using ClientConfigReader = ClientConfigFile;
using ClientConfigWriter = ClientConfigFile;
