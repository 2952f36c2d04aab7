#include "workspace/socialpost.h"

SocialPost::SocialPost(QObject *parent)
    : QObject(parent)
{
}
