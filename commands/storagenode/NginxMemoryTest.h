#pragma once

#include <cstdint>
#include <string>

// The memory part of "cloud.nginx.monitor": every instance of nginx and of
// the storage node's sibling services whose executable lies under the
// installation folder and whose resident memory exceeds `threshold`
// percent of the physical memory is stopped (nginx's main process
// gracefully first) or killed. Processes elsewhere are never touched.
void TestNginxMemoryUsage(const std::string& installFolder, int32_t threshold);

// Runs "<folder>/nginx -p <folder> -c <folder>/conf/nginx.conf -s stop" in
// the folder; failures are logged, never thrown.
void StopNginx(const std::string& nginxFolder);
