#ifndef STRATEGY_CALL_H_
#define STRATEGY_CALL_H_

/* The adaptation state carries one call at a time: the call of the facade that last handed in
 * its far end's watch requests, its windows or its bandwidths. A facade that hands one in while
 * the state carries another facade's call starts afresh (a consult call is not judged against
 * the held call's requests), and a stream that ends leaves nothing behind (the held call
 * resumed is not judged against the requests its closed stream answered). */

class Strategy;

/* pFacade's stream has ended: when the state carries its call, that call's watch requests,
 * chosen layers, windows and bandwidths are forgotten, with no callback (its encoders are gone
 * with the stream). */
void StrategyEndCall(const Strategy *pFacade);

#endif
