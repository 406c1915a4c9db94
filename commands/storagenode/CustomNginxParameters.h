#pragma once

#include <set>
#include <string>
#include <vector>

// One custom nginx directive: its name, the context whose parameter file
// holds it, and what was seen of it.
struct CustomNginxParameter {
    enum Context { Root = 0, Server = 1 };
    enum State { IncludeSeen = 0, DirectiveSeen = 1, NotSeen = 2 };

    std::string name;
    int context = Root;
    int state = NotSeen;
    std::string line;  // the trimmed directive line, in state DirectiveSeen

    // "root_context.conf" or "server_context.conf"; 101 for another context.
    static std::string ContextFileName(int context);
    // Takes the line when it is this directive ("name value...;") or the
    // include line of its context file.
    void MatchLine(const std::string& line);
};

// The inverse of ContextFileName ("\" and "/" compare equal); 101 for any
// other name.
int ContextFromFileName(const std::string& fileName);

// The custom parameters, collected from default files, existing custom
// files and nginx.conf in turn; the later source wins.
class CustomNginxParamsCreatorHelper {
public:
    CustomNginxParamsCreatorHelper();  // the fixed table

    std::set<std::string> ContextFileNames() const;
    void LoadDefaultCustomConfFiles(const std::string& folder);
    void LoadExistingCustomConfFiles(const std::string& folder);
    void ProcessConfFile(const std::string& file);
    // Writes both context files into the folder (which must exist), one
    // directive a line in table order; a file without directives is empty.
    void WriteCustomNginxFiles(const std::string& folder) const;

    const std::vector<CustomNginxParameter>& Parameters() const { return m_parameters; }

private:
    void OnConfLine(const std::string& line);
    void OnCustomConfLine(const std::string& fileName, const std::string& line);

    std::vector<CustomNginxParameter> m_parameters;
};
