#pragma once

// The agent catalogue. list and listPublic send the same request; callers try listPublic when list
// failed. A failure is logged as a warning and raised.

#include "data/models/agent_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <chrono>

class AgentApi {
public:
    explicit AgentApi(DioClient &client = DioClient::instance()) : client_(client) {}

    static inline std::chrono::milliseconds callLimit{10000};  // tests shrink it

    QCoro::Task<AgentsListResponse> list();
    QCoro::Task<AgentsListResponse> listPublic();

private:
    QCoro::Task<AgentsListResponse> fetch(QString operation);
    DioClient &client_;
};
