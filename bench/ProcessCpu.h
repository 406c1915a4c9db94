#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// CPU seconds spent so far by this process, by its waited-for children (the
// loader programs) and by the database server whose pid file
// QUINDLE_TEST_MYSQL_PIDFILE names (scripts/test-peers). Differences of two
// readings tell which side of a load spent the time.
struct ProcessCpu {
    double own = 0;
    double children = 0;
    double server = 0;

    static ProcessCpu Now() {
        ProcessCpu cpu;
        cpu.own = Seconds(RUSAGE_SELF);
        cpu.children = Seconds(RUSAGE_CHILDREN);
        cpu.server = ServerSeconds();
        return cpu;
    }

    ProcessCpu operator-(const ProcessCpu& earlier) const {
        return ProcessCpu{own - earlier.own, children - earlier.children, server - earlier.server};
    }

private:
    static double Seconds(int who) {
        rusage usage{};
        getrusage(who, &usage);
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    // User and system time of the server process (fields 14 and 15 of
    // /proc/PID/stat, after the parenthesised command name); 0 without one.
    static double ServerSeconds() {
        const char* pidFile = std::getenv("QUINDLE_TEST_MYSQL_PIDFILE");
        if (pidFile == nullptr) return 0;
        std::string pid;
        if (!(std::ifstream(pidFile) >> pid)) return 0;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return 0;
        const size_t end = line.rfind(')');
        if (end == std::string::npos) return 0;
        std::istringstream fields(line.substr(end + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int number = 3; number <= 15 && fields >> field; ++number) {
            if (number == 14) user = std::stoull(field);
            if (number == 15) system = std::stoull(field);
        }
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
};
