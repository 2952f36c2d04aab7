/*
 * Adds up part sizes and accepts everything, leaving the error text untouched.
 */
#include "countingbodyconsumer.h"

bool CountingBodyConsumer::consume(QByteArrayView bytes, QString *)
{
    total += bytes.size();
    return true;
}

bool CountingBodyConsumer::finish(QString *)
{
    return true;
}
