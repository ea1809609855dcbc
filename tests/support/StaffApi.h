#pragma once
// The maker's web API on 127.0.0.1 for the staff sign-in: every code request
// and sign-in succeeds (the program looks only at the status).
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace velquist::testsupport {

class StaffApi {
public:
    StaffApi() {
        auto ok = [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{}", "application/json");
        };
        _server.Post("/api/user/getverifycationcode", ok);
        _server.Post("/api/user/userlogin", ok);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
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
