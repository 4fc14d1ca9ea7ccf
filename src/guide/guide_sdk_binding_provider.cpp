/*
 * Wraps one child widget in a margin-free, spacing-free vertical layout, adding nothing else.
 */
#include "guide/guide_sdk_binding_provider.h"

#include <QVBoxLayout>

GuideSdkBindingProvider::GuideSdkBindingProvider(QWidget *child, QWidget *parent) : QWidget(parent), child_(child) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
}
