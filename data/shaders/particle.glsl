// Smoke: soft round puffs blended over the scene. Vertex colour carries each particle's fading colour.
#pragma queue 3000
#pragma blend alpha
#pragma zwrite off
#pragma cull off
#pragma property _Color color 1 1 1 1
#pragma property _MainTex texture white

#pragma include particle_body
