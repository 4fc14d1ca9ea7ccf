#pragma once

// The model catalogue. A failure is logged as a warning and raised.

#include "data/models/model_info.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>

class ModelsApi {
public:
    explicit ModelsApi(DioClient &client = DioClient::instance()) : client_(client) {}

    QCoro::Task<ModelsResponse> list();

private:
    DioClient &client_;
};
