#pragma once
// The maker's web API on 127.0.0.1 for the staff sign-in: every code request
// and sign-in succeeds (the program looks only at the status).
#include <httplib.h>

#include <string>
#include <thread>

#include "LoopbackServer.h"

namespace velquist::testsupport {

class StaffApi {
public:
    StaffApi() {
        auto ok = [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{}", "application/json");
        };
        _server.Post("/api/user/getverifycationcode", ok);
        _server.Post("/api/user/userlogin", ok);
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }
    StaffApi(const StaffApi&) = delete;
    StaffApi& operator=(const StaffApi&) = delete;
    ~StaffApi() {
        _server.stop();
        _thread.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

} // namespace velquist::testsupport
