/*
 * Opens the account centre for the scenario tab by passing the context widget to
 * openAccountCenter.
 */
#include "features/scenario/scenario_account_center.h"

#include "features/credit/account_center.h"

void openScenarioAccountCenter(QWidget *context) {
    openAccountCenter(context);
}
