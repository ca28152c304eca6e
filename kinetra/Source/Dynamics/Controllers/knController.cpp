/*
 * Keeps the memberships between controllers and bodies. Each membership is one edge threaded
 * through two doubly linked lists, the controller's and the body's, so adding and removing must
 * mend both. Edges come from the world's block allocator, which means m_world has to be set before
 * AddBody and stay valid until the last edge is freed.
 */
#include "Dynamics/Controllers/knController.h"

#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"

static const char* const kn_unit = "Source\\Dynamics\\Controllers\\knController";

bool knController::IsDriven(const knBody* body) {
    return !body->IsSleeping() && !body->IsStatic();
}

knController::~knController() {
    // Clear reads m_world only while members remain, so a controller that never joined a world can
    // be destroyed too.
    Clear();
}

bool knController::AddBody(knBody* body) {
    if (!m_world) return false;
    void* mem = m_world->m_blockAllocator.Allocate(sizeof(knControllerEdge));
    if (!mem) return false;
    auto* edge = static_cast<knControllerEdge*>(mem);
    edge->controller = this;
    edge->body = body;
    edge->prevBody = nullptr;
    // The edge goes in at the head of both lists, so neither has to be walked.
    edge->nextBody = m_bodyList;
    if (m_bodyList) m_bodyList->prevBody = edge;
    m_bodyList = edge;
    ++m_bodyCount;
    edge->prevController = nullptr;
    edge->nextController = body->m_controllerList;
    if (body->m_controllerList) body->m_controllerList->prevController = edge;
    body->m_controllerList = edge;
    return true;
}

void knController::RemoveBody(knBody* body) {
    if (!knAssertText(m_bodyCount > 0, "m_bodyCount>0")) return;
    // The search stops at the first match, so a body added twice loses its newest membership and
    // keeps the other.
    knControllerEdge* edge = m_bodyList;
    while (edge && edge->body != body) edge = edge->nextBody;
    // Not a member: there is nothing to unlink.
    if (!knAssertText(edge != nullptr, "edge!=NULL")) return;

    if (edge->prevBody) edge->prevBody->nextBody = edge->nextBody;
    if (edge->nextBody) edge->nextBody->prevBody = edge->prevBody;
    // A head edge has no predecessor to mend, so the list's own pointer moves on instead; the
    // body's list below needs the same.
    if (edge == m_bodyList) m_bodyList = edge->nextBody;
    --m_bodyCount;

    if (edge->prevController) edge->prevController->nextController = edge->nextController;
    if (edge->nextController) edge->nextController->prevController = edge->prevController;
    if (edge == body->m_controllerList) body->m_controllerList = edge->nextController;

    m_world->m_blockAllocator.Free(edge, sizeof(knControllerEdge));
}

void knController::Clear() {
    while (m_bodyList) {
        knControllerEdge* edge = m_bodyList;
        // The next edge is read before this one is freed. Since the head is always the one taken,
        // the new head's prevBody is the only link to mend on the controller's side.
        m_bodyList = edge->nextBody;
        if (m_bodyList) m_bodyList->prevBody = nullptr;
        knBody* body = edge->body;
        if (edge->prevController) edge->prevController->nextController = edge->nextController;
        if (edge->nextController) edge->nextController->prevController = edge->prevController;
        if (edge == body->m_controllerList) body->m_controllerList = edge->nextController;
        m_world->m_blockAllocator.Free(edge, sizeof(knControllerEdge));
    }
    m_bodyCount = 0;
}
